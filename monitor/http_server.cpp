/*
 * Parses the --listen value and runs a libmicrohttpd daemon whose own polling thread calls Access
 * for each request. Access passes the method and path to HttpServer::Answer. Answer refuses
 * anything but GET and HEAD, otherwise asks the handler, and turns the handler's exceptions into
 * 500 answers. Access then copies that answer into a library response with its headers and queues
 * it. The handler therefore runs on the daemon's thread, not on the thread that built the server.
 */
#include "monitor/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cstring>

#include "link/address.h"

namespace printset {

namespace {
MHD_Result Access(void* self, MHD_Connection* connection, const char* url, const char* method,
                  const char* /*version*/, const char* /*upload*/, size_t* uploadSize, void** /*state*/) {
  // A body sent with the request is read and ignored.
  if (uploadSize && *uploadSize != 0) {
    *uploadSize = 0;
    // Setting the size to 0 tells the library this chunk was consumed; the answer is built on a
    // call with no pending upload.
    return MHD_YES;
  }
  // The library leaves the body out of a HEAD answer itself.
  const HttpResponse answer = static_cast<const HttpServer*>(self)->Answer(method, url ? url : "/");
  // MUST_COPY makes the library copy the body, so answer may go out of scope before the bytes are
  // sent.
  MHD_Response* response = MHD_create_response_from_buffer(
      answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
  MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  if (answer.status == MHD_HTTP_METHOD_NOT_ALLOWED)
    MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
  // Once queued, the library keeps its own reference to the response, so dropping ours here does
  // not cancel the answer.
  MHD_destroy_response(response);
  return queued;
}

void Log(void* /*cls*/, const char* /*format*/, va_list /*args*/) {
  // The library's own complaints (a client that hung up) are no news.
}
}  // namespace

std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string& error) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) {
    error = "--listen wants ADDRESS:PORT (127.0.0.1:9464), not \"" + text + "\"";
    return std::nullopt;
  }
  ListenAddress where;
  where.address = text.substr(0, colon);
  const std::string port = text.substr(colon + 1);
  if (where.address == "localhost") where.address = "127.0.0.1";
  if (!IsIPv4(where.address)) {
    error = "--listen: \"" + where.address + "\" is not an IPv4 address";
    return std::nullopt;
  }
  // At most five digits keeps stoi inside int range, so "99999" reaches the 65535 check instead of
  // throwing.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(port) > 65535) {
    error = "--listen: \"" + port + "\" is not a TCP port (0 to 65535, 0 for a free one)";
    return std::nullopt;
  }
  where.port = std::stoi(port);
  return where;
}

HttpServer::HttpServer(const ListenAddress& where, Handler handler) : handler_(std::move(handler)) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(where.port));
  // The socket address option binds the daemon to this one address rather than to every interface.
  inet_pton(AF_INET, where.address.c_str(), &addr.sin_addr);
  daemon_ = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_ERROR_LOG,
                             static_cast<uint16_t>(where.port), nullptr, nullptr, &Access, this,
                             MHD_OPTION_SOCK_ADDR, &addr, MHD_OPTION_CONNECTION_TIMEOUT, 30u,
                             MHD_OPTION_EXTERNAL_LOGGER, &Log, nullptr, MHD_OPTION_END);
  if (!daemon_)
    throw std::runtime_error("cannot listen on " + where.address + ":" + std::to_string(where.port) + ": " +
                             std::strerror(errno));
  // With port 0 the kernel picks a free port and the library reports which one; the port asked for
  // stands if the library cannot say.
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info ? info->port : where.port;
}

HttpServer::~HttpServer() {
  if (daemon_) MHD_stop_daemon(daemon_);
}

HttpResponse HttpServer::Answer(const std::string& method, const std::string& path) const {
  if (method != MHD_HTTP_METHOD_GET && method != MHD_HTTP_METHOD_HEAD)
    return {MHD_HTTP_METHOD_NOT_ALLOWED, "text/plain; charset=utf-8", "only GET and HEAD\n"};
  try {
    return handler_(path);
  } catch (const std::exception& e) {
    return {MHD_HTTP_INTERNAL_SERVER_ERROR, "text/plain; charset=utf-8", std::string(e.what()) + "\n"};
  }
}

}  // namespace printset
