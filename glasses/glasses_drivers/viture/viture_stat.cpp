// The VITURE statistics registration: once per process, on a thread of its own, its outcome
// reported as a `VitureStatReport` event.

#include <atomic>
#include <chrono>
#include <system_error>

#include "glasses/glasses_drivers/viture/log.h"
#include "glasses/glasses_drivers/viture/viture_official.h"

namespace glasses_drivers::viture {
namespace {

namespace sig = sdk_sig;

// Set while a bind is attempted and after one succeeded; cleared when init or bind fails.
std::atomic<bool> stat_claim{false};

// How long the report may wait for room: within the teardown's wait for this thread.
constexpr std::chrono::milliseconds kReportWait{1000};

std::string_view describe(std::int32_t status) {
  switch (status) {
    case -1:
      return "Null handle.";
    case -10:
      return "init was not called for this handle.";
    case -5:
      return "Could not collect bind params (the device has not finished initializing or the "
             "firmware refused to provide a serial number).";
    case -99:
      return "Network error, TLS failure, or non-2xxHTTP status. Inspect the optional "
             "http_status out-param to disambiguate (0 = network failure).";
    default:
      return "unknown error";
  }
}

}  // namespace

void reset_viture_stat_claim() { stat_claim.store(false); }

VitureStatSettings VitureStatSettings::configured() {
  VitureStatSettings settings;
  settings.app_id = ORVELXR_VITURE_STAT_APP_ID;
  settings.app_key = ORVELXR_VITURE_STAT_APP_KEY;
  return settings;
}

void report_stat_result(std::int32_t status, std::optional<std::int32_t> http_status) {
  if (status == 0) {
    official_log()->info("viture_stat result success");
    send_sdk_event_waiting(GlassesEvent(glasses_event::VitureStatReport{true, std::nullopt}),
                           kReportWait);
    return;
  }
  send_sdk_event_waiting(
      GlassesEvent(glasses_event::VitureStatReport{false, std::string(describe(status))}),
      kReportWait);
  official_log()->info("viture_stat result error: {} | {}", status,
                       http_status ? std::to_string(*http_status) : std::string("None"));
}

std::optional<StatThread> start_stat_reporter(const VitureSdkLibrary& sdk, void* provider,
                                              const VitureStatSettings& settings) {
  bool expected = false;
  if (!stat_claim.compare_exchange_strong(expected, true)) {
    official_log()->info("viture_stat already initialized (or in-flight) this session, skipping");
    return std::nullopt;
  }
  // Without the bind there is nothing to register: the service is not even initialised.
  auto* bind = reinterpret_cast<sig::StatBind*>(sdk.entry(SdkFn::xr_stat_reporter_glasses_bind));
  std::optional<std::int32_t> init;  // none: a function is missing
  if (bind) {
    if (auto called =
            sdk.call<sig::StatInit>(SdkFn::xr_stat_reporter_init, provider, settings.app_id.c_str(),
                                    settings.app_key.c_str(), settings.app_name.c_str())) {
      init = *called;
    }
  }
  if (!init || *init != 0) {
    official_log()->error("viture_stat init failed: {}",
                          init ? std::to_string(*init) : std::string(kMissingFunction));
    stat_claim.store(false);
    return std::nullopt;
  }
  official_log()->info("viture_stat init success");
  std::promise<void> finished;
  StatThread stat;
  stat.done = finished.get_future();
  try {
    stat.thread = std::jthread([bind, provider, finished = std::move(finished)]() mutable {
      const std::int32_t status = bind(provider, nullptr);
      report_stat_result(status, std::nullopt);
      if (status != 0) stat_claim.store(false);
      finished.set_value();
    });
  } catch (const std::system_error& e) {
    official_log()->error("viture_stat bind thread could not start: {}", e.what());
    stat_claim.store(false);  // the next driver tries again
    return std::nullopt;
  }
  return stat;
}

}  // namespace glasses_drivers::viture
