#pragma once
// The monitor's HTTP side, served by Debian's libmicrohttpd on a thread of
// its own: GET and HEAD go to one handler, anything else is refused.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

struct MHD_Daemon;

namespace printset {

struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
};

// "ADDRESS:PORT" to listen on: an IPv4 address (0.0.0.0 for every
// interface) and a port, 0 for a free one. None with `error` saying which
// of the two is wrong.
struct ListenAddress {
  std::string address;
  int port = 0;
};
std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string& error);

class HttpServer {
 public:
  // The path of the request, without its query.
  using Handler = std::function<HttpResponse(const std::string& path)>;
  // Listens at once. Raises std::runtime_error naming the address.
  HttpServer(const ListenAddress& where, Handler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // The port it listens on, the one taken where 0 was asked.
  int Port() const { return port_; }
  HttpResponse Answer(const std::string& method, const std::string& path) const;

 private:
  Handler handler_;
  MHD_Daemon* daemon_ = nullptr;
  int port_ = 0;
};

}  // namespace printset
