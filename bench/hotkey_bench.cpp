// The listening thread's work per desktop event: turning the raw key or button into a
// simulation event and a key code and handing it to the channel, which must never wait.

#include <benchmark/benchmark.h>

#include "xr_stage/stage_plugins/hotkey/hotkey.h"

namespace {

using platform::GlobalInputEvent;
using xr_stage::stage_plugins::hotkey::HotkeyInput;
using xr_stage::stage_plugins::hotkey::HotkeySender;

void BM_forward_desktop_key(benchmark::State& state) {
  auto [tx, rx] = common_kox::make_channel<HotkeyInput>(0);
  HotkeySender sender{std::move(tx), std::make_shared<std::atomic<bool>>(false), {}};
  const GlobalInputEvent keys[] = {{GlobalInputEvent::Kind::KeyDown, 133, "LWIN", 0xffeb, 0},
                                   {GlobalInputEvent::Kind::KeyDown, 26, "AD03", 'e', 0},
                                   {GlobalInputEvent::Kind::ButtonDown, 0, "", 0, 2}};
  std::size_t i = 0;
  for (auto _ : state) {
    const auto heard = xr_stage::input_simulation::listen_event_of(keys[i++ % 3]);
    xr_stage::stage_plugins::hotkey::forward_hotkey_input(*heard, sender);
    if (rx.len() > 1024) {
      state.PauseTiming();
      while (rx.try_receive()) {
      }
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_forward_desktop_key);

}  // namespace
BENCHMARK_MAIN();
