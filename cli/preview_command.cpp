/*
 * Implements printset preview. It loads a picture, prepares it with the same picture options
 * nv-logo-store takes, draws the dots into the PNG file named by --out, and reports the size in
 * dots and bytes against kByteCountLimit, as text or as one JSON record. Nothing is sent to a
 * printer, and channel options are refused before parsing. The PNG is encoded in memory with
 * QImageWriter, then written by WriteWhole, which removes a regular file it wrote only partly.
 */
#include "cli/preview_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QImageWriter>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "actions/picture_files.h"
#include "actions/words.h"
#include "cli/command_line.h"
#include "cli/subcommands.h"
#include "core/errors.h"
#include "core/file_descriptor.h"
#include "engine/records.h"
#include "nvlogo/geometry.h"
#include "pictures/picture_dots.h"
#include "pictures/picture_reader.h"

namespace printset {

// The command as a row of its own, so that its values are checked as the
// store's are and its help lists the same options.
const Action& PreviewRow() {
  static const Action action = [] {
    Parameter file{"file", ParamKind::File,
                   "a picture: BMP, PNG, JPEG, GIF or another format the machine reads"};
    // The file comes first, then every picture option, then --out, which is also the order the
    // help lists them in.
    std::vector<Parameter> parameters = {file};
    for (Parameter& p : PictureOptionParameters()) parameters.push_back(std::move(p));
    Parameter target{"out", ParamKind::File, "the PNG file to write the dots to"};
    target.optionOnly = true;
    target.unit = "file.png";
    parameters.push_back(target);
    return Action{kPreviewCommand, "Draw the dots nv-logo-store would send into a PNG file", parameters};
  }();
  return action;
}

namespace {
// Picks JSON or text from the raw words, so a refusal follows --report json even when the parse
// failed.
int BadCommandLine(const std::string& why, const std::vector<std::string>& words, std::ostream& out,
                   std::ostream& err) {
  return printset::BadCommandLine(kPreviewCommand, why, WantsJson(words), out, err);
}
}  // namespace

std::string PreviewHelp() {
  const Action& a = PreviewRow();
  // " [--report json]" is appended by hand because the row's parameters do not list it.
  std::string text = UsageLines(a) + " [--report json]\n\n" + a.description +
                     ", and say how many bytes they make.\nNothing is sent. The file shows the dots "
                     "the printer would make, one pixel a dot, black on white.\n\nValues:\n";
  for (const Parameter& p : a.parameters) text += ParameterLine(p);
  return text + "\nExample: printset preview logo.png --fit 384 --dither floyd-steinberg --out dots.png\n";
}

namespace {
// The file whole, or an error with the system's reason (a full disk,
// /dev/full): a file cut short is removed rather than left to pass for
// the picture.
void WriteWhole(const std::string& target, const QByteArray& bytes) {
  const auto fail = [&](int err) {
    // Only a regular file is removed, so a failed write to a device such as /dev/full never
    // unlinks the device node.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(target.c_str());
    throw AppError("Cannot write " + target + ": " + std::strerror(err));
  };
  // O_TRUNC replaces an existing file; the 0666 mode is narrowed by the umask.
  FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) fail(errno);
  qsizetype at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(fd.Get(), bytes.constData() + at, static_cast<size_t>(bytes.size() - at));
    // An interrupted write is retried without moving the offset.
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes is treated as a full disk (ENOSPC), so the loop cannot spin forever.
    if (n <= 0) fail(n < 0 ? errno : ENOSPC);
    at += n;
  }
  // A failure reported only at close still counts as a failed write; EINTR at close is not treated
  // as a failure.
  if (fd.Close() != 0 && errno != EINTR) fail(errno);
}
}  // namespace

int RunPreviewCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  // A preview goes to a file: a port would mean the user meant another command.
  if (const auto option = OptionAmong(words, ChannelOptions()))
    return BadCommandLine("preview sends nothing and takes no " + *option, words, out, err);
  std::string error;
  const auto command = ParseActionCommand(PreviewRow(), words, error);
  // Its row opens no window and sends nothing: the channel options are refused above.
  if (!command) return BadCommandLine(error, words, out, err);
  if (command->help) {
    out << PreviewHelp();
    return 0;
  }
  Values values = command->values;
  // Gives the values a file loader so that PreparedPictureOf can read the picture from disk.
  values.picture = PictureFiles(&LoadPictureFile);
  if (!values.Has("out")) return BadCommandLine("preview needs --out FILE.png", words, out, err);

  const std::string target = values.Text("out");
  std::error_code ignored;
  // Compares the files themselves, so the same file under another spelling is refused; an error,
  // such as an --out that does not exist yet, makes it false and lets the command go on.
  if (std::filesystem::equivalent(values.Text("file"), target, ignored))
    return BadCommandLine("--out " + target + " is the picture itself, which the dots would replace", words,
                          out, err);
  try {
    const std::shared_ptr<const Picture> shared = PreparedPictureOf(values);
    const Picture& prepared = *shared;
    // A warning does not stop the preview; it only goes to err.
    if (const auto warning = PictureWarning(values, prepared))
      err << "printset: warning: " << *warning << std::endl;
    const DotsPreview p = PreviewDots(prepared);
    QByteArray png;
    QBuffer buffer(&png);
    // Encoded into memory first, so nothing touches the target if encoding fails.
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(p.dots))
      throw AppError("Cannot write " + target + ": " + writer.errorString().toStdString());
    WriteWhole(target, png);
    const int bytes = p.geometry.byteCount;
    // A byte count equal to the limit already counts as over, since nv-logo-store takes only less
    // than kByteCountLimit.
    const bool over = bytes >= kByteCountLimit;
    if (command->json) {
      WriteRecordLine(out, JsonObject{{"type", "preview"},
                                      {"action", "preview"},
                                      {"file", target},
                                      {"width", p.dots.width()},
                                      {"height", p.dots.height()},
                                      {"bytes", bytes},
                                      {"limit", kByteCountLimit},
                                      {"over-limit", over}});
    } else {
      out << "preview: " << p.dots.width() << " x " << p.dots.height() << " dots, " << bytes
          << " bytes, written to " << target << std::endl;
      if (over)
        out << "over the size limit: nv-logo-store takes less than " << kByteCountLimit
            << " bytes and would refuse it" << std::endl;
    }
  } catch (const std::exception& e) {
    // An AppError gives its shell text; any other exception gives what().
    const AppError* app = dynamic_cast<const AppError*>(&e);
    const std::string text = app ? app->ShellText() : e.what();
    err << "printset: " << text << std::endl;
    // In JSON mode the failure is also written to out as a record, so a reader of the records sees
    // it.
    if (command->json) WriteRecordLine(out, ErrorJson("preview", "failed", text, 1));
    return 1;
  }
  return 0;
}

}  // namespace printset
