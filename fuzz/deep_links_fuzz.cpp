// The app's deep links as a launch or a second instance hands them over: any bytes, cut into
// arguments at NUL bytes, go through the argument search and the link check; a link that is
// taken is short enough, valid and of the scheme.

#include <cstddef>
#include <cstdint>

#include <QString>
#include <QStringList>

#include "app/services/deep_link_parsing.h"
#include "fuzz/fuzz_input.h"

namespace deep_links = app::services::deep_links;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = fuzz::input_of(data, size);
  const auto text = QString::fromUtf8(input.text().data(), static_cast<qsizetype>(size));
  QStringList arguments = text.split(QChar(u'\0'));
  const auto check = [](const QString& link) {
    const auto url = deep_links::accepted_link(link);
    if (!url) return;
    if (link.toUtf8().size() > app::services::kMaxDeepLinkBytes) fuzz::fail_property();
    if (!url->isValid()) fuzz::fail_property();
    if (url->scheme().compare(app::services::kUrlScheme, Qt::CaseInsensitive) != 0) {
      fuzz::fail_property();
    }
  };
  check(text);
  if (const auto argument = deep_links::link_argument(arguments)) {
    if (!arguments.contains(*argument)) fuzz::fail_property();
    check(*argument);
  }
  return 0;
}
