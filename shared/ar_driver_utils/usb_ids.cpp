#include "shared/ar_driver_utils/usb_ids.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace ar_driver_utils {
namespace {

template <class Model>
struct ModelIds {
  Model model;
  std::initializer_list<std::uint16_t> product_ids;
  std::string_view display_name;
};

const std::array<ModelIds<XrealModel>, 6> kXrealModels = {{
    {XrealModel::Air, {0x0423, 0x0424}, "XREAL Air"},
    {XrealModel::Air2, {0x0427, 0x0428}, "XREAL Air 2"},
    {XrealModel::Air2Pro, {0x0431, 0x0432}, "XREAL Air 2 Pro"},
    {XrealModel::Air2Ultra, {0x0425, 0x0426}, "XREAL Air 2 Ultra"},
    {XrealModel::XbxA01, {0x043F, 0x0440}, "XREAL Xbx A01"},
    {XrealModel::XbxA01Plus, {0x0441, 0x0442}, "XREAL Xbx A01 Plus"},
}};

const std::array<ModelIds<XrealOneModel>, 7> kXrealOneModels = {{
    {XrealOneModel::One, {0x0437, 0x0438}, "Xreal One"},
    {XrealOneModel::OneS, {0x043D, 0x043E}, "Xreal OneS"},
    {XrealOneModel::OnePro, {0x0435, 0x0436}, "Xreal OnePro"},
    {XrealOneModel::OneProPlus, {0x0443, 0x0444}, "Xreal OnePro+"},
    {XrealOneModel::R1, {0x1D9C, 0x1D9D}, "Xreal R1"},
    {XrealOneModel::R1Edition20, {0x1E74}, "Xreal R1 Edition 20"},
    {XrealOneModel::Aura, {0x0439, 0x043A}, "Xreal Aura"},
}};

const std::array<ModelIds<VitureModel>, 10> kVitureModels = {{
    {VitureModel::One, {0x1011, 0x1013, 0x1017}, "Viture One"},
    {VitureModel::OneLite, {0x1015, 0x101B}, "Viture One Lite"},
    {VitureModel::Pro, {0x1019, 0x101D}, "Viture Pro"},
    {VitureModel::Pro2, {0x1301}, "Viture Pro 2"},
    {VitureModel::Luma, {0x1131}, "Viture Luma"},
    {VitureModel::LumaPro, {0x1121, 0x1141}, "Viture Luma Pro"},
    {VitureModel::LumaCyber, {0x1151}, "Viture Luma Cyber"},
    {VitureModel::LumaUltra, {0x1101, 0x1104}, "Viture Luma Ultra"},
    {VitureModel::Beast, {0x1201, 0x1211}, "Viture Beast"},
    {VitureModel::BeastPhantom, {0x1221}, "Viture Beast Phantom"},
}};

constexpr std::uint16_t kXrealVendor = 0x3318;
constexpr std::uint16_t kAsusVendor = 0x0B05;
constexpr std::uint16_t kVitureVendor = 0x35CA;
constexpr std::uint16_t kInairVendor = 0x0483;
constexpr std::uint16_t kRokidVendor = 0x04D2;

template <class Model, std::size_t N>
platform::Result<Model> model_of(const std::array<ModelIds<Model>, N>& table,
                                 std::uint16_t product_id, std::string_view error) {
  for (const auto& entry : table) {
    if (std::find(entry.product_ids.begin(), entry.product_ids.end(), product_id) !=
        entry.product_ids.end()) {
      return entry.model;
    }
  }
  return platform::fail(platform::ErrorKind::NotSupported, std::string(error));
}

template <class Model, std::size_t N>
std::string_view name_of(const std::array<ModelIds<Model>, N>& table, Model model) {
  for (const auto& entry : table) {
    if (entry.model == model) return entry.display_name;
  }
  return {};
}

}  // namespace

std::string_view display_name(XrealModel model) { return name_of(kXrealModels, model); }
std::string_view display_name(XrealOneModel model) { return name_of(kXrealOneModels, model); }
std::string_view display_name(VitureModel model) { return name_of(kVitureModels, model); }
std::string_view display_name(InairModel model) {
  return model == InairModel::InairPro ? "INAIR Pro" : "INAIR 2 Pro";
}

platform::Result<XrealModel> xreal_model_from_product_id(std::uint16_t product_id) {
  return model_of(kXrealModels, product_id, "unsupported XREAL product");
}

platform::Result<XrealOneModel> xreal_one_model_from_product_id(std::uint16_t product_id) {
  return model_of(kXrealOneModels, product_id, "unsupported XREAL ONE product");
}

platform::Result<VitureModel> viture_model_from_product_id(std::uint16_t product_id) {
  return model_of(kVitureModels, product_id, "Unknown Viture product");
}

bool is_supported_viture_product(std::uint16_t vendor_id, std::uint16_t product_id) {
  return vendor_id == kVitureVendor && viture_model_from_product_id(product_id).has_value();
}

std::optional<InairModel> mcu_variant_from_usb_ids(std::uint16_t vendor_id,
                                                   std::uint16_t product_id) {
  if (vendor_id != kInairVendor) return std::nullopt;
  if (product_id == 0x5750) return InairModel::InairPro;
  if (product_id >= 0x8001 && product_id <= 0x8005) return InairModel::Inair2Pro;
  return std::nullopt;
}

std::optional<ArDeviceType> ar_device_type_from_usb_ids(std::uint16_t product_id,
                                                        std::uint16_t vendor_id) {
  using namespace ar_device;
  // XREAL product ids count whatever the vendor: no other supported glasses use them.
  if (xreal_model_from_product_id(product_id)) return Xreal{};
  if (xreal_one_model_from_product_id(product_id)) return XrealOne{};
  if (product_id == 0x573C && vendor_id == 0x0486) return Nreal{};
  if (product_id == 0x573C && vendor_id == kRokidVendor) return Rokid{};
  if (product_id == 0x0680 && vendor_id == kRokidVendor) return Rokid{};
  if (product_id == 0x0680 && vendor_id == 0x05A9) return Nreal{};
  if (is_supported_viture_product(vendor_id, product_id)) return Viture{};
  if (product_id == 0xAF50) {
    if (vendor_id == kRokidVendor) return Rokid{};
    if (vendor_id == 0x1BBB || vendor_id == 0x3941) return RayNeo{};
    return std::nullopt;
  }
  if (vendor_id == kRokidVendor) return Rokid{};
  if (mcu_variant_from_usb_ids(vendor_id, product_id)) return InAir{};
  return std::nullopt;
}

std::vector<GlassesUsbId> glasses_usb_ids() {
  std::vector<GlassesUsbId> ids{{kXrealVendor, {}}, {kVitureVendor, {}}, {kRokidVendor, {}}};
  // XREAL One glasses may also appear under the ASUS vendor id.
  for (const auto& model : kXrealOneModels) {
    for (const std::uint16_t product : model.product_ids) ids.push_back({kAsusVendor, product});
  }
  ids.push_back({0x0486, 0x573C});
  ids.push_back({0x05A9, 0x0680});
  ids.push_back({0x1BBB, 0xAF50});
  ids.push_back({0x3941, 0xAF50});
  ids.push_back({kInairVendor, 0x5750});
  for (std::uint16_t product = 0x8001; product <= 0x8005; ++product) {
    ids.push_back({kInairVendor, product});
  }
  return ids;
}

std::vector<ArDeviceType> detectable_device_types() {
  using namespace ar_device;
  return {Xreal{}, XrealOne{}, Viture{}, Rokid{}, RayNeo{}, InAir{}, Nreal{}, OpenXR{}};
}

}  // namespace ar_driver_utils
