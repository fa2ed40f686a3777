#include "platform/url_scheme.h"

#include "platform/facility_slot.h"
#include "platform/fake/fake_url_scheme.h"
#include "platform/linux/xdg_url_scheme.h"

namespace platform {
namespace {

detail::FacilitySlot<UrlScheme>& slot() {
  static detail::FacilitySlot<UrlScheme> instance([] { return std::make_shared<FakeUrlScheme>(); },
                                                  [] { return xdg::make_url_scheme(); });
  return instance;
}

}  // namespace

std::shared_ptr<UrlScheme> url_scheme() { return slot().get(); }

std::shared_ptr<UrlScheme> set_url_scheme(std::shared_ptr<UrlScheme> scheme) {
  return slot().replace(std::move(scheme));
}

}  // namespace platform
