#pragma once
// The requests both media-server clients make and how their failures read: socket failures and
// all others get different words, and sign-in words differ from those of later calls.

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/features/vr_video/remote/remote_media.h"
#include "app/services/online_http.h"

namespace app::features::vr_video::remote {

template <class T>
using RemoteResult = tl::expected<T, RemoteMediaException>;

/// The time limits of the clients' requests; tests shorten them.
struct RemoteTimeouts {
  std::chrono::milliseconds call = std::chrono::seconds(12);
  std::chrono::milliseconds report = std::chrono::seconds(5);
};

enum class CallPhase { signIn, listing };

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct ServerCall {
  QUrl url;
  QByteArray method = "GET";
  Headers headers;
  QByteArray body;
  std::chrono::milliseconds timeout = std::chrono::seconds(12);
  CallPhase phase = CallPhase::listing;
};

/// One request to the user's server; its answer whatever its status.
QCoro::Task<RemoteResult<services::online::HttpAnswer>> send_to_server(
    QNetworkAccessManager& network, ServerCall call);

/// The failure of an answer that could not be read as expected ("Request failed: " …).
RemoteMediaException shape_failure(CallPhase phase, const QString& text);

/// The body as JSON; text that is not JSON is a shape failure.
RemoteResult<Json> decode_json(const QByteArray& body, CallPhase phase);
/// The body of a 2xx answer as JSON; another status fails as "<server> returned HTTP <status>".
RemoteResult<Json> json_answer(const services::online::HttpAnswer& answer, const QString& server,
                               CallPhase phase);

/// Runs `map` and turns a JSON kind mismatch inside it into a shape failure.
template <class F>
auto mapped(CallPhase phase, F&& map) -> RemoteResult<decltype(map())> {
  try {
    return map();
  } catch (const Json::exception& error) {
    return tl::unexpected(shape_failure(phase, QString::fromUtf8(error.what())));
  }
}

/// `value` of `key` in `object` when it is a text; missing or null give none; another kind of
/// value throws (and so fails the request).
std::optional<QString> optional_text(const Json& object, const char* key);
/// The number under `key` truncated to an integer (saturated); missing, null or non-finite give
/// none; another kind throws.
std::optional<std::int64_t> optional_integer(const Json& object, const char* key);
/// The list under `key`; missing or null give an empty list; another kind throws.
const Json& list_member(const Json& object, const char* key);
/// The object under `key`; missing or null give an empty object; another kind throws.
const Json& object_member(const Json& object, const char* key);

using QueryItems = QList<QPair<QString, QString>>;

/// `url` followed by "?" and `items` in their order, names and values percent-encoded.
QString with_query(const QString& url, const QueryItems& items);

/// Whether both addresses have the same scheme, host and port (the scheme's port when none).
bool same_origin(const QUrl& a, const QUrl& b);

/// The last path component of a server-side path (either separator).
QString base_name(const QString& path);

}  // namespace app::features::vr_video::remote
