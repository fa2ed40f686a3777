#include "app/features/virtual_displays/add_virtual_displays_controller.h"

#include <QPointer>

#include <algorithm>

#include "app/core/dialogs/presenters.h"
#include "app/services/native/virtual_display_service.h"
#include "app/services/native/virtual_display_tables.h"
#include "app/services/screen_links.h"

namespace app::features::virtual_displays {
namespace {

using namespace services::screen_links;
using services::native::VirtualDisplayResolution;

const VirtualDisplayResolution* entry_at(std::optional<int> index) {
  const auto& options = VirtualDisplayResolution::options();
  if (!index || *index < 0 || *index >= static_cast<int>(options.size())) return nullptr;
  return &options[static_cast<std::size_t>(*index)];
}

}  // namespace

AddVirtualDisplaysController::AddVirtualDisplaysController(QObject* parent) : QObject(parent) {
  auto* displays = services::screen_links::virtual_displays();
  const QString base = tr_text("virtualDisplayDefaultName");
  defaultName_ = displays != nullptr ? displays->generateUniqueNameForVirtualDisplay(base) : base;
}

void AddVirtualDisplaysController::setVertical(bool vertical) {
  vertical_ = vertical;
  Q_EMIT changed();
}

QVariantList AddVirtualDisplaysController::refreshRates() const {
  QVariantList out;
  if (const auto* entry = entry_at(resolution_)) {
    for (auto rate : entry->refreshRates) out.push_back(static_cast<int>(rate));
  }
  return out;
}

QStringList AddVirtualDisplaysController::refreshRateLabels() const {
  QStringList out;
  for (const auto& rate : refreshRates()) {
    out.push_back(tr_format("virtualDisplayHz", {QString::number(rate.toInt())}));
  }
  return out;
}

std::optional<services::native::VirtualDisplayConfig> AddVirtualDisplaysController::config() const {
  const auto* entry = entry_at(resolution_);
  if (entry == nullptr) return std::nullopt;
  auto [width, height] = std::pair(entry->width, entry->height);
  if (vertical_) std::swap(width, height);
  auto config =
      services::native::make_virtual_display_config(width, height, defaultName_.toStdString());
  config.refresh_rate = refreshRate_;
  return config;
}

QString AddVirtualDisplaysController::sizeText() const {
  auto c = config();
  if (!c) return {};
  return tr_format("virtualDisplayDisplaySize",
                   {QString::number(c->width), QString::number(c->height)});
}

void AddVirtualDisplaysController::setResolution(int index) {
  const auto* entry = entry_at(index);
  if (entry == nullptr) return;
  resolution_ = index;
  const auto& rates = entry->refreshRates;
  // A rate chosen before is not carried over.
  refreshRate_ = rates.empty() || std::find(rates.begin(), rates.end(), 60u) != rates.end()
                     ? 60
                     : rates.front();
  Q_EMIT changed();
}

void AddVirtualDisplaysController::setRefreshRate(int rate) {
  if (rate < 1) return;
  refreshRate_ = static_cast<std::uint32_t>(rate);
  Q_EMIT changed();
}

void AddVirtualDisplaysController::addDisplay() {
  if (auto c = config()) (void)add(*c);
}

QCoro::Task<void> AddVirtualDisplaysController::add(services::native::VirtualDisplayConfig config) {
  QPointer<AddVirtualDisplaysController> self(this);
  auto* displays = services::screen_links::virtual_displays();
  if (displays == nullptr) co_return;
  auto progress = core::dialogs::UI::showProgressIndicator();
  auto result = co_await displays->addVirtualDisplay(config);
  if (progress) progress->close();
  if (!result) {
    core::dialogs::UI::presentError(tr_format(
        "virtualDisplayAddFailed", QStringList{QString::fromStdString(result.error().text)}));
    co_return;
  }
  if (self) Q_EMIT self->added();
}

}  // namespace app::features::virtual_displays
