// Reading and writing the saved display setups: a store of 100 screens in its two layouts.

#include <string>

#include <benchmark/benchmark.h>

#include "shared/common_kox/data/ar_display_setup.h"
#include "shared/common_kox/json/json.h"

namespace {

namespace json = common_kox::json;
using common_kox::data::ArDisplaySetupState;
using common_kox::data::RiRididDisplaySetup;
namespace kind = common_kox::data::rendering_window_type;

// Ten setups of ten screens each, mixing monitors, picked windows and web apps.
RiRididDisplaySetup store_of_100_screens() {
  RiRididDisplaySetup store;
  for (int s = 0; s < 10; ++s) {
    std::vector<ArDisplaySetupState> screens;
    for (int i = 0; i < 10; ++i) {
      ArDisplaySetupState state;
      const float f = static_cast<float>(s * 10 + i);
      state.transform.translation = {f * 0.37f - 2.0f, 0.125f * f, -3.3f};
      state.transform.rotation = glm::normalize(glm::quat(0.9f, 0.01f * f, 0.2f, -0.05f));
      state.transform.scale = {1.0f, 1.0f, 1.0f};
      auto& w = state.rendering_window;
      w.id = 65537u + static_cast<unsigned>(i);
      w.name = "\\\\.\\DISPLAY" + std::to_string(i + 1);
      w.friendly_name = "Screen " + std::to_string(i + 1);
      w.x = 1920 * (i - 5);
      w.width = 1920;
      w.height = 1080;
      w.scale_factor = 1.25;
      switch (i % 3) {
        case 0:
          w.window_type = kind::Display{0.0f, 59.94f, i == 0};
          break;
        case 1:
          w.window_type = kind::PickedTarget{true};
          break;
        default:
          w.window_type = kind::WebApp{"https://example.org/app/" + std::to_string(i), "App"};
      }
      if (i % 2) w.pipewire_node_id = 40u + static_cast<unsigned>(i);
      state.curvature = 0.1f * static_cast<float>(i);
      screens.push_back(std::move(state));
    }
    store.insert_setup("Setup " + std::to_string(s), std::move(screens));
  }
  return store;
}

void write_store(benchmark::State& state, json::Style style) {
  const RiRididDisplaySetup store = store_of_100_screens();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = json::to_json(store, style);
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void read_store(benchmark::State& state, json::Style style) {
  const std::string text = json::to_json(store_of_100_screens(), style);
  for (auto _ : state) {
    auto store = json::from_json<RiRididDisplaySetup>(text);
    if (!store) {
      state.SkipWithError(store.error().text.c_str());
      break;
    }
    benchmark::DoNotOptimize(store);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_DisplaySetupsWriteCompact(benchmark::State& s) { write_store(s, json::Style::Compact); }
void BM_DisplaySetupsWritePretty(benchmark::State& s) { write_store(s, json::Style::Pretty); }
void BM_DisplaySetupsReadCompact(benchmark::State& s) { read_store(s, json::Style::Compact); }
void BM_DisplaySetupsReadPretty(benchmark::State& s) { read_store(s, json::Style::Pretty); }

BENCHMARK(BM_DisplaySetupsWriteCompact);
BENCHMARK(BM_DisplaySetupsWritePretty);
BENCHMARK(BM_DisplaySetupsReadCompact);
BENCHMARK(BM_DisplaySetupsReadPretty);

}  // namespace

BENCHMARK_MAIN();
