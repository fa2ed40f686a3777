#include "app/features/vr_video/remote/remote_http.h"

#include <algorithm>
#include <cmath>

#include "shared/common_kox/numeric.h"
#include "shared/common_kox/outside_json.h"

namespace app::features::vr_video::remote {
namespace {

using Kind = RemoteMediaException::Kind;
using services::online::HttpError;

// A listing of thousands of items fits many times over; past it an answer is refused.
constexpr std::size_t kMaxAnswerBytes = std::size_t{16} << 20;

const Json& empty_list() {
  static const Json list = Json::array();
  return list;
}

const Json& empty_object() {
  static const Json object = Json::object();
  return object;
}

// A member of the wrong kind fails the request as nlohmann's own type errors do.
[[noreturn]] void wrong_kind(const char* key, const char* expected) {
  throw Json::type_error::create(302, std::string("\"") + key + "\" must be " + expected, nullptr);
}

}  // namespace

QCoro::Task<RemoteResult<services::online::HttpAnswer>> send_to_server(
    QNetworkAccessManager& network, ServerCall call) {
  const CallPhase phase = call.phase;
  services::online::HttpRequest request;
  request.url = std::move(call.url);
  request.method = std::move(call.method);
  request.headers = std::move(call.headers);
  request.body = std::move(call.body);
  request.timeout = call.timeout;
  request.max_bytes = kMaxAnswerBytes;
  request.user_server = true;
  auto answer = co_await services::online::send(network, std::move(request));
  if (answer) co_return std::move(*answer);
  const HttpError& error = answer.error();
  if (error.kind == HttpError::Kind::Network) {
    const QString prefix = phase == CallPhase::signIn ? QStringLiteral("Could not reach server: ")
                                                      : QStringLiteral("Network error: ");
    co_return tl::unexpected(RemoteMediaException{Kind::Network, prefix + error.text, {}});
  }
  co_return tl::unexpected(shape_failure(phase, error.text));
}

RemoteMediaException shape_failure(CallPhase phase, const QString& text) {
  const QString prefix = phase == CallPhase::signIn ? QStringLiteral("Connection failed: ")
                                                    : QStringLiteral("Request failed: ");
  return {Kind::Failed, prefix + text, {}};
}

RemoteResult<Json> decode_json(const QByteArray& body, CallPhase phase) {
  Json json = common_kox::parse_outside_json<Json>(
      std::string_view(body.constData(), static_cast<std::size_t>(body.size())), kMaxAnswerBytes);
  if (json.is_discarded()) {
    return tl::unexpected(shape_failure(phase, QStringLiteral("The answer is not JSON")));
  }
  return json;
}

RemoteResult<Json> json_answer(const services::online::HttpAnswer& answer, const QString& server,
                               CallPhase phase) {
  if (answer.status < 200 || answer.status >= 300) {
    return tl::unexpected(RemoteMediaException{
        Kind::Status, QStringLiteral("%1 returned HTTP %2").arg(server).arg(answer.status),
        answer.status});
  }
  return decode_json(answer.body, phase);
}

std::optional<QString> optional_text(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) wrong_kind(key, "a text");
  return QString::fromStdString(it->get<std::string>());
}

std::optional<std::int64_t> optional_integer(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (it->is_number_unsigned()) {
    return common_kox::saturating_cast<std::int64_t>(
        static_cast<long double>(it->get<std::uint64_t>()));
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number_float()) {
    const double value = it->get<double>();
    if (!std::isfinite(value)) return std::nullopt;
    return common_kox::saturating_cast<std::int64_t>(value);
  }
  wrong_kind(key, "a number");
}

const Json& list_member(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return empty_list();
  if (!it->is_array()) wrong_kind(key, "a list");
  return *it;
}

const Json& object_member(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return empty_object();
  if (!it->is_object()) wrong_kind(key, "an object");
  return *it;
}

QString with_query(const QString& url, const QueryItems& items) {
  QByteArray query;
  for (const auto& [name, value] : items) {
    if (!query.isEmpty()) query += '&';
    query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
  }
  return url + QLatin1Char('?') + QString::fromLatin1(query);
}

bool same_origin(const QUrl& a, const QUrl& b) {
  const auto port = [](const QUrl& url) {
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443
                                                                                           : 80);
  };
  return a.isValid() && b.isValid() && !a.host().isEmpty() &&
         a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

QString base_name(const QString& path) {
  const auto cut =
      std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(cut + 1);
}

}  // namespace app::features::vr_video::remote
