#pragma once
// The installed-apps drawer's filter: one pass over the catalog that keeps the apps the user has
// not hidden, each with its catalog index, so that a tile can start its app by that index. The
// drawer, its paging and the settings window all decide with `is_app_visible`.

#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "xr_stage/data/app_settings.h"

namespace xr_stage::data {

/// The visible entries of `catalog` as (catalog index, copy of the entry), in catalog order;
/// `name_of` gives an entry's display name.
template <class Entry, class NameOf>
std::vector<std::pair<std::size_t, Entry>> visible_apps(const AppSettings& settings,
                                                        std::span<const Entry> catalog,
                                                        NameOf name_of) {
  std::vector<std::pair<std::size_t, Entry>> out;
  for (std::size_t i = 0; i < catalog.size(); ++i) {
    // An empty hidden set shows everything without lower-casing a single name.
    if (settings.hidden_apps.empty() ||
        is_app_visible(settings, std::string_view(name_of(catalog[i])))) {
      out.emplace_back(i, catalog[i]);
    }
  }
  return out;
}

}  // namespace xr_stage::data
