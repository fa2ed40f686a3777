// Reading and writing the saved display setups (a store of 100 screens in its two layouts) and
// the renderer's start record, by the shared codec and, on the same texts in the same run, by
// nlohmann/json: its parse into a document and its dump of that document (the same text but for
// the order of keys, which nlohmann sorts). Run with --benchmark_enable_random_interleaving on a
// loaded machine, so that each pair meets the same load.

#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "shared/common_kox/data/ar_display_setup.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/common_kox/json/json.h"

namespace {

namespace json = common_kox::json;
using common_kox::data::ArDisplaySetupState;
using common_kox::data::CliArgs;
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

// A start record as the UI sends it: a monitor, a device, eight screens, a setup name, assets.
CliArgs start_record() {
  CliArgs args;
  const RiRididDisplaySetup store = store_of_100_screens();
  const auto& screens = store.setups.begin()->second;
  args.monitor = screens.front().rendering_window;
  args.ar_device = ar_driver_utils::ar_device::Remote{"127.0.0.1:4242"};
  for (std::size_t i = 0; i < 8; ++i) {
    args.initial_rendering_monitors.push_back(screens[i % screens.size()].rendering_window);
  }
  args.ar_space_display_setup = "Setup 3";
  for (int i = 0; i < 4; ++i) {
    args.immersive_assets.push_back(
        {"Scene " + std::to_string(i),
         "C:/Users/Orvel/Environments/scene_" + std::to_string(i) + (i % 2 ? ".exr" : ".glb")});
  }
  return args;
}

// Pretty text of the codec is indented by two blanks; nlohmann dumps it the same way.
int indent_of(json::Style style) { return style == json::Style::Pretty ? 2 : -1; }

template <class T>
void write_with_codec(benchmark::State& state, const T& value, json::Style style) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = json::to_json(value, style);
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

template <class T>
void read_with_codec(benchmark::State& state, const T& value, json::Style style) {
  const std::string text = json::to_json(value, style);
  for (auto _ : state) {
    auto read = json::from_json<T>(text);
    if (!read) {
      state.SkipWithError(read.error().text.c_str());
      break;
    }
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}

template <class T>
void dump_with_nlohmann(benchmark::State& state, const T& value, json::Style style) {
  const auto document = nlohmann::json::parse(json::to_json(value, style));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = document.dump(indent_of(style));
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

template <class T>
void parse_with_nlohmann(benchmark::State& state, const T& value, json::Style style) {
  const std::string text = json::to_json(value, style);
  for (auto _ : state) {
    auto document = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}

const RiRididDisplaySetup& store() {
  static const RiRididDisplaySetup value = store_of_100_screens();
  return value;
}
const CliArgs& args() {
  static const CliArgs value = start_record();
  return value;
}

// Each codec figure sits beside nlohmann's on the same text.
void BM_DisplaySetupsWriteCompact(benchmark::State& s) {
  write_with_codec(s, store(), json::Style::Compact);
}
void BM_DisplaySetupsNlohmannDumpCompact(benchmark::State& s) {
  dump_with_nlohmann(s, store(), json::Style::Compact);
}
void BM_DisplaySetupsWritePretty(benchmark::State& s) {
  write_with_codec(s, store(), json::Style::Pretty);
}
void BM_DisplaySetupsNlohmannDumpPretty(benchmark::State& s) {
  dump_with_nlohmann(s, store(), json::Style::Pretty);
}
void BM_DisplaySetupsReadCompact(benchmark::State& s) {
  read_with_codec(s, store(), json::Style::Compact);
}
void BM_DisplaySetupsNlohmannParseCompact(benchmark::State& s) {
  parse_with_nlohmann(s, store(), json::Style::Compact);
}
void BM_DisplaySetupsReadPretty(benchmark::State& s) {
  read_with_codec(s, store(), json::Style::Pretty);
}
void BM_DisplaySetupsNlohmannParsePretty(benchmark::State& s) {
  parse_with_nlohmann(s, store(), json::Style::Pretty);
}
void BM_StartRecordWrite(benchmark::State& s) { write_with_codec(s, args(), json::Style::Compact); }
void BM_StartRecordNlohmannDump(benchmark::State& s) {
  dump_with_nlohmann(s, args(), json::Style::Compact);
}
void BM_StartRecordRead(benchmark::State& s) { read_with_codec(s, args(), json::Style::Compact); }
void BM_StartRecordNlohmannParse(benchmark::State& s) {
  parse_with_nlohmann(s, args(), json::Style::Compact);
}

BENCHMARK(BM_DisplaySetupsWriteCompact);
BENCHMARK(BM_DisplaySetupsNlohmannDumpCompact);
BENCHMARK(BM_DisplaySetupsWritePretty);
BENCHMARK(BM_DisplaySetupsNlohmannDumpPretty);
BENCHMARK(BM_DisplaySetupsReadCompact);
BENCHMARK(BM_DisplaySetupsNlohmannParseCompact);
BENCHMARK(BM_DisplaySetupsReadPretty);
BENCHMARK(BM_DisplaySetupsNlohmannParsePretty);
BENCHMARK(BM_StartRecordWrite);
BENCHMARK(BM_StartRecordNlohmannDump);
BENCHMARK(BM_StartRecordRead);
BENCHMARK(BM_StartRecordNlohmannParse);

}  // namespace

BENCHMARK_MAIN();
