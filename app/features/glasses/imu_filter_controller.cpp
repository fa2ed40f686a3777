#include "app/features/glasses/imu_filter_controller.h"

#include <QPointer>

#include <cmath>

#include "app/core/dialogs/presenters.h"
#include "app/core/locator.h"
#include "app/services/localized_text.h"
#include "app/services/riridid_service.h"
#include "app/services/storage_service.h"

namespace app::features::glasses {
namespace {

namespace filter = ar_driver_utils::imu_filter;
using ar_driver_utils::ImuFilterType;

// A stored value clamped into its slider's range; one that is not a number takes the default.
double clamped(double value, double low, double high, double fallback) {
  if (std::isnan(value)) return fallback;
  return value < low ? low : value > high ? high : value;
}

// Runs without the controller: Apply closes the screen at once.
QCoro::Task<void> store_and_send(ImuFilterLinks links, ImuFilterType chosen) {
  if (links.store) {
    auto stored = co_await links.store(chosen);
    if (!stored) {
      core::dialogs::UI::presentError(services::localized(
          "imuApplyFailed", "Failed to apply filter: {error}", {stored.error().text}));
      co_return;
    }
  }
  if (links.send) {
    co_await links.send(ipc_messages::ServerMessage{ipc_messages::server_message::GlassesCommand{
        ar_driver_utils::FusionCommand{ar_driver_utils::fusion_command::SetImuFilter{chosen}}}});
  }
  core::dialogs::UI::presentSuccess(services::localized("imuUpdated", "Head tracking updated"));
}

}  // namespace

ImuFilterLinks ImuFilterLinks::fromLocator() {
  ImuFilterLinks links;
  auto& locator = core::Locator::instance();
  if (auto* storage = locator.find<services::StorageService>()) {
    QPointer<services::StorageService> guarded(storage);
    links.load = [guarded]() -> QCoro::Task<std::optional<ImuFilterType>> {
      if (!guarded) co_return std::nullopt;
      co_return co_await guarded->getImuFilterType();
    };
    links.store = [guarded](ImuFilterType chosen) -> QCoro::Task<core::Result<void>> {
      if (!guarded) {
        co_return core::fail(core::ErrorKind::NotFound,
                             QStringLiteral("the settings store is gone"));
      }
      co_return co_await guarded->setImuFilterType(std::move(chosen));
    };
  }
  if (auto* renderer = locator.find<services::RiRididService>()) {
    QPointer<services::RiRididService> guarded(renderer);
    links.send = [guarded](ipc_messages::ServerMessage message) -> QCoro::Task<void> {
      if (guarded) co_await guarded->sendMessageToRiRidid(std::move(message));
    };
  }
  return links;
}

ImuFilterController::ImuFilterController(QObject* parent) : QObject(parent) {}

ImuFilterController::ImuFilterController(ImuFilterLinks links, QObject* parent)
    : QObject(parent), links_(std::move(links)) {
  (void)loadSaved();
}

void ImuFilterController::componentComplete() {
  if (links_.load || links_.store || links_.send) return;
  links_ = ImuFilterLinks::fromLocator();
  (void)loadSaved();
}

QCoro::Task<void> ImuFilterController::loadSaved() {
  QPointer<ImuFilterController> self(this);
  // The coroutine keeps its own copy: a lambda's captures live in the closure, which goes with
  // this object.
  const auto load = links_.load;
  std::optional<ImuFilterType> stored;
  if (load) stored = co_await load();
  if (!self) co_return;  // the screen closed while the store answered
  if (stored) adopt(*stored);
  loading_ = false;
  Q_EMIT loadingChanged();
}

void ImuFilterController::adopt(const ImuFilterType& stored) {
  std::visit(
      [this](const auto& f) {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, filter::Plain>) {
          kind_ = Plain;
        } else if constexpr (std::is_same_v<F, filter::Madgwick>) {
          kind_ = Madgwick;
          beta_ = clamped(f.beta, 0.01, 0.2, 0.025);
        } else if constexpr (std::is_same_v<F, filter::Mahony>) {
          kind_ = Mahony;
          kp_ = clamped(f.kp, 0.1, 2.0, 0.5);
          ki_ = clamped(f.ki, 0.0, 0.2, 0.0);
        } else {
          kind_ = FusionAhrs;
          gain_ = clamped(f.gain, 0.1, 1.0, 0.5);
          gyro_range_ = clamped(f.gyroscope_range, 0.0, 2000.0, 0.0);
          accel_rejection_ = clamped(f.acceleration_rejection, 0.0, 90.0, 10.0);
          mag_rejection_ = clamped(f.magnetic_rejection, 0.0, 90.0, 20.0);
        }
      },
      static_cast<const ImuFilterType::variant&>(stored));
  Q_EMIT valuesChanged();
}

void ImuFilterController::select(int kind) {
  if (kind < Plain || kind > FusionAhrs || kind == kind_) return;
  kind_ = kind;
  Q_EMIT valuesChanged();
}

void ImuFilterController::resetValuesForKind(int kind) {
  switch (kind) {
    case Madgwick:
      beta_ = 0.025;
      break;
    case Mahony:
      kp_ = 0.5;
      ki_ = 0.0;
      break;
    case FusionAhrs:
      gain_ = 0.5;
      gyro_range_ = 0.0;
      accel_rejection_ = 10.0;
      mag_rejection_ = 20.0;
      break;
    default:
      return;
  }
  Q_EMIT valuesChanged();
}

ImuFilterType ImuFilterController::currentFilter() const {
  switch (kind_) {
    case Plain:
      return filter::Plain{};
    case Madgwick:
      return filter::Madgwick{beta_};
    case Mahony:
      return filter::Mahony{kp_, ki_};
    default:
      return filter::FusionAhrs{static_cast<float>(gain_), static_cast<float>(gyro_range_),
                                static_cast<float>(accel_rejection_),
                                static_cast<float>(mag_rejection_)};
  }
}

void ImuFilterController::apply() { (void)store_and_send(links_, currentFilter()); }

QCoro::Task<void> ImuFilterController::applied() { return store_and_send(links_, currentFilter()); }

}  // namespace app::features::glasses
