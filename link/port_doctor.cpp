/*
 * Diagnoses the mapped ports for the --ports report. CheckPorts stats and access-tests each device
 * path of the port table. FindDevices globs for USB serial and printer devices and suggests a
 * PRINTSET_ variable for each one not already mapped, and PortReport formats both lists. Serial
 * ports need read and write access, other ports need write only. ExplainDenied picks the cause of
 * a denial from the device's group bits and from the process's and the database's group lists.
 */
#include "link/port_doctor.h"

#include <fcntl.h>
#include <glob.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "link/devices.h"
#include "link/ports.h"

namespace printset {

namespace {
// Serial only when the table gives the name's position the Serial channel.
bool IsSerialPort(const std::string& name) { return ChannelOfIndex(PortPosition(name)) == Channel::Serial; }

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string Resolved(const std::string& path) {
  char buffer[PATH_MAX];
  // A path that does not resolve, such as a missing one, comes back as given.
  return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

// File type is tested before the name, so a regular file or pipe at a device path reports what it
// is; only character devices are told apart by resolved path, the pseudo-terminal and USB prefixes
// before the generic /dev/tty one.
std::string DeviceKind(const std::string& path, const struct stat& st) {
  if (S_ISREG(st.st_mode)) return "regular file";
  if (S_ISFIFO(st.st_mode)) return "pipe";
  if (S_ISDIR(st.st_mode)) return "directory";
  if (!S_ISCHR(st.st_mode)) return "special file";
  const std::string real = Resolved(path);
  if (StartsWith(real, "/dev/pts/") || real == "/dev/ptmx") return "pseudo-terminal";
  if (StartsWith(real, "/dev/ttyUSB") || StartsWith(real, "/dev/ttyACM")) return "serial line (USB)";
  if (StartsWith(real, "/dev/ttyS")) {
    // Linux makes ttyS nodes whether or not a UART answers behind them;
    // the driver's type 0 says none does.
    std::ifstream type("/sys/class/tty/" + real.substr(5) + "/type");
    int uart = -1;
    if (type >> uart && uart == 0) return "serial line, no port hardware behind it";
    return "serial line";
  }
  if (StartsWith(real, "/dev/tty")) return "serial line";
  if (StartsWith(real, "/dev/usb/lp")) return "printer (USB)";
  if (StartsWith(real, "/dev/lp")) return "parallel port";
  return "character device";
}

std::string UserName() {
  // Without a password entry the numeric user id is shown; GroupName does the same for groups.
  if (const passwd* pw = getpwuid(geteuid())) return pw->pw_name;
  return std::to_string(geteuid());
}

std::string GroupName(gid_t gid) {
  if (const group* gr = getgrgid(gid)) return gr->gr_name;
  return std::to_string(gid);
}

bool ProcessHasGroup(gid_t gid) {
  // The effective group is checked first, since getgroups need not list it.
  if (getegid() == gid) return true;
  // A first call with 0 asks only for the count; a failure or an empty list means not a member.
  const int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  const int got = getgroups(n, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// Membership as the group database has it, which a new login will get.
bool UserListedInGroup(gid_t gid) {
  const passwd* pw = getpwuid(geteuid());
  if (!pw) return false;
  int n = 64;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  // 64 slots are tried first; when too few, getgrouplist fails and sets n to the count needed, and
  // the second call uses a list that size.
  if (getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &n) < 0) {
    groups.resize(static_cast<size_t>(n));
    if (getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &n) < 0) return false;
  }
  // Only the first n entries are searched, n being what the successful call reported.
  return std::find(groups.begin(), groups.begin() + n, gid) != groups.begin() + n;
}

// Why this user may not use a device the rights keep out, and the change
// that lets them.
void ExplainDenied(PortState& port, const struct stat& st, bool serial) {
  const std::string group = GroupName(st.st_gid);
  const mode_t groupNeeds = serial ? (S_IRGRP | S_IWGRP) : S_IWGRP;
  const std::string access = serial ? "read and write" : "write";
  // Causes are tried from the device outward: group bits that deny even the group, then a process
  // already in the group, so only the path can be at fault, then a database membership this login
  // predates, and last no membership at all.
  if ((st.st_mode & groupNeeds) != groupNeeds) {
    port.problem = "not even its group " + group + " may " + access + " it";
    port.fix = "ask the administrator to give group " + group + " " + access +
               " access (a udev rule keeps it after the device comes back)";
  } else if (ProcessHasGroup(st.st_gid)) {
    port.problem = "a folder on the way is closed to this user";
    port.fix = "ask the administrator for access to " + port.path;
  } else if (UserListedInGroup(st.st_gid)) {
    port.problem = "user " + UserName() + " was added to group " + group + " after this login";
    port.fix = "log out and in again";
  } else {
    port.problem = "owned by group " + group + ", which user " + UserName() + " is not in";
    port.fix = "sudo usermod -aG " + group + " " + UserName() + "   (then log out and in again)";
  }
}

PortState Check(const std::string& name, const std::string& path, const std::string& source) {
  PortState port;
  port.name = name;
  port.path = path;
  port.source = source;
  const bool serial = IsSerialPort(name);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    port.kind = "missing";
    // A stat refused with EACCES means a folder on the path is closed, so the device may exist;
    // any other failure is reported as missing with no problem set, and PortReport then shows the
    // kind alone.
    if (errno == EACCES) {
      port.exists = true;
      port.kind = "unknown";
      port.problem = "a folder on the way is closed to this user";
      port.fix = "ask the administrator for access to " + path;
    }
    return port;
  }
  port.exists = true;
  port.kind = DeviceKind(path, st);
  // Checked before the directory test, so a serial port mapped to a directory gets the serial
  // message.
  if (serial && !S_ISCHR(st.st_mode)) {
    port.problem = "not a serial line, so a send fails";
    port.fix = "map " + name + " to a serial device with PRINTSET_" + name + "=PATH";
    return port;
  }
  if (S_ISDIR(st.st_mode)) {
    port.problem = "a directory takes no bytes";
    port.fix = "map " + name + " to a device or a file with PRINTSET_" + name + "=PATH";
    return port;
  }
  // AT_EACCESS tests with the effective ids, the ones an open by this process uses.
  if (faccessat(AT_FDCWD, path.c_str(), serial ? (R_OK | W_OK) : W_OK, AT_EACCESS) == 0) {
    port.usable = true;
  } else if (errno == EACCES || errno == EPERM) {
    ExplainDenied(port, st, serial);
  } else if (errno == EROFS) {
    port.problem = "on a read-only file system";
  } else {
    // Any other failure is shown as the system's text, with no fix.
    port.problem = std::strerror(errno);
  }
  return port;
}

std::vector<std::string> Glob(const std::string& pattern) {
  std::vector<std::string> paths;
  glob_t g{};
  // A pattern with no match or a glob error gives an empty list; globfree runs either way.
  if (glob(pattern.c_str(), 0, nullptr, &g) == 0) {
    for (size_t i = 0; i < g.gl_pathc; ++i) paths.emplace_back(g.gl_pathv[i]);
  }
  globfree(&g);
  return paths;
}
}  // namespace

std::vector<PortState> CheckPorts(const DeviceMap& devices, char** environment) {
  std::map<std::string, bool> fromVariable;
  for (char** e = environment; e && *e; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    // Only non-empty PRINTSET_ variables count; substr(9) skips the nine letters of "PRINTSET_",
    // so PRINTSET_COM3=/dev/ttyUSB0 marks COM3. PRINTSET_NET_PORT gets an entry too but matches no
    // port name.
    if (StartsWith(entry, "PRINTSET_") && eq != std::string::npos && eq + 1 < entry.size())
      fromVariable[entry.substr(9, eq - 9)] = true;
  }
  std::vector<PortState> ports;
  for (const PortEntry& entry : kPorts) {
    // Table entries without a device are not checked, as in DeviceMap.
    if (entry.device.empty()) continue;
    const std::string name(entry.text);
    ports.push_back(
        Check(name, devices.PathFor(name), fromVariable.count(name) ? "PRINTSET_" + name : "default"));
  }
  return ports;
}

std::vector<FoundDevice> FindDevices(const std::vector<PortState>& ports, const std::string& root) {
  // A root of "/" is dropped so the patterns stay /dev/...; any other root is put in front of
  // them.
  const std::string base = root == "/" ? "" : root;
  // A port whose own device is missing is free for a device found here.
  std::vector<std::string> freeSerial, freePrinter;
  std::map<std::string, std::string> mapped;  // resolved device -> port
  for (const PortState& p : ports) {
    // Existing ports claim their resolved device, so a /dev/serial/by-id link to an already mapped
    // ttyUSB0 shows as mapped.
    if (p.exists)
      mapped.emplace(Resolved(p.path), p.name);
    else
      (IsSerialPort(p.name) ? freeSerial : freePrinter).push_back(p.name);
  }
  std::map<std::string, std::string> assigned;  // resolved device -> suggested port
  std::vector<FoundDevice> found;
  for (const char* pattern : {"/dev/ttyUSB*", "/dev/ttyACM*", "/dev/serial/by-id/*", "/dev/usb/lp*"}) {
    const bool printer = StartsWith(pattern, "/dev/usb/");
    for (const std::string& path : Glob(base + pattern)) {
      struct stat st {};
      if (::stat(path.c_str(), &st) != 0) continue;
      FoundDevice d;
      d.path = path;
      d.target = Resolved(path);
      d.kind = DeviceKind(path, st);
      if (auto m = mapped.find(d.target); m != mapped.end()) {
        d.mappedAs = m->second;
      } else {
        // Suggestions are keyed by resolved device: a by-id link and the ttyUSB node it points to
        // get the same port, and each free port is handed out once, in the order of `ports`.
        auto& slot = assigned[d.target];
        auto& pool = printer ? freePrinter : freeSerial;
        if (slot.empty()) {
          // With no free port left, the first of the kind is suggested even though it is taken:
          // COM1 for serial, LPT1 for printers.
          slot = pool.empty() ? (printer ? "LPT1" : "COM1") : pool.front();
          if (!pool.empty()) pool.erase(pool.begin());
        }
        d.suggestion = "PRINTSET_" + slot + "=" + path;
      }
      found.push_back(d);
    }
  }
  return found;
}

std::string PortReport(const std::vector<PortState>& ports, const std::vector<FoundDevice>& found,
                       int netPort) {
  std::ostringstream out;
  out << "Ports (PRINTSET_LPT1 ... PRINTSET_COM8 map a port to another device):\n";
  for (const PortState& p : ports) {
    std::string state = p.kind;
    if (p.exists) state += p.usable ? ", usable" : ", not usable: " + p.problem;
    // Names are padded to 5 characters, paths to 28 and sources to 15; a longer field gets one
    // space so the columns still part.
    out << "  " << p.name << (p.name.size() < 5 ? std::string(5 - p.name.size(), ' ') : "") << " " << p.path;
    out << std::string(p.path.size() < 28 ? 28 - p.path.size() : 1, ' ') << p.source;
    out << std::string(p.source.size() < 15 ? 15 - p.source.size() : 1, ' ') << state << "\n";
    if (!p.fix.empty()) out << "        fix: " << p.fix << "\n";
  }
  out << "Network: TCP port " << netPort << " (PRINTSET_NET_PORT changes it)\n\n";
  out << "Serial and printer devices on this machine:\n";
  if (found.empty())
    out << "  none found (USB adapters show as /dev/ttyUSB* or /dev/ttyACM*, USB printers as /dev/usb/lp*)\n";
  for (const FoundDevice& d : found) {
    out << "  " << d.path;
    if (d.target != d.path) out << " -> " << d.target;
    out << "  (" << d.kind << ")";
    if (!d.mappedAs.empty())
      out << "  mapped as " << d.mappedAs;
    else
      out << "  map it with: " << d.suggestion;
    out << "\n";
  }
  return out.str();
}

std::string DeniedDeviceHint(const std::string& path, int err) {
  // Only a permission error on an existing character device earns the hint; anything else gives an
  // empty string.
  if (err != EACCES && err != EPERM) return "";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return "";
  return "This user may not use " + path + "; printset --ports tells how to get access.";
}

}  // namespace printset
