/*
 * Builds the NV logo window and drives its commands: it loads a bitmap, runs it through the
 * options panel, sizes the window around it and turns it into printer bytes. A picture passes from
 * loaded_ to fitted_ to prepared_. Prepare works out the next pair and may raise; only Commit
 * replaces the held ones and refreshes Image1 and the preview, so a refused file or option leaves
 * the shown picture as it was. Conversions read the picture through ImagePicture, together with
 * the window's size and Image1's position. Each button handler builds its bytes with the command
 * builders, may copy them to the export file through SaveHexCopy, and sends them through the
 * LiveLink.
 */
#include "nvlogo/nvlogo_window.h"

#include <QFile>
#include <QStyle>
#include <cstdint>

#include "core/dialogs.h"
#include "core/errors.h"
#include "core/numconv.h"
#include "link/devicefile.h"
#include "nvlogo/listing.h"
#include "nvlogo/nvcommands.h"
#include "nvlogo/picture_reader.h"
#include "widgets/live_link.h"
#include "widgets/vcl.h"

// Outside any namespace, as the resource system asks.
static void InitLogoResource() { Q_INIT_RESOURCE(nvlogo); }

namespace printset {

namespace {
constexpr int kClientWidth = 750;
constexpr int kClientHeight = 539;
// The resize rule assumes the picture here.
constexpr int kImageLeft = 272;
constexpr int kImageTop = 40;
// Beyond 58 units the window grows with the picture.
constexpr int kFixedUnits = 58;
// The dots start this far right of the picture: past its white fill, so
// that what the conversion reads there is still the window's background.
constexpr int kPreviewGap = 24;
constexpr int kPreviewMargin = 14;
// The largest window side a desktop takes.
constexpr int kMaxWindowSide = 32767;

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
void SetNumber(QLineEdit* e, int64_t value) { e->setText(QString::number(value)); }

// Reads the bundled default bitmap. The resource must be registered first, which the constructor
// does before it calls this. A resource that cannot be opened gives an empty Picture rather than
// an error.
Picture DefaultPicture() {
  QFile file(QStringLiteral(":/nvlogo/default_logo.bmp"));
  if (!file.open(QIODevice::ReadOnly)) return Picture{};
  const QByteArray data = file.readAll();
  return DecodeBmp(std::string_view(data.constData(), static_cast<size_t>(data.size())));
}

// The size label's text. Callers pass either an ASCII or a full-width colon, so the label reads
// differently before and after a load.
std::string SizeText(const char* colon, int bytes) {
  return std::string("位图大小") + colon + std::to_string(bytes) + " 字节";
}
}  // namespace

TRadioGroup::TRadioGroup(QWidget* parent, const char* name, const char* caption,
                         const std::vector<const char*>& items, int itemIndex)
    : QGroupBox(U(caption), parent) {
  setObjectName(name);
  // Each item's button id is its index, so checkedId gives the item index, or -1 while none is
  // checked; the items stand 26 pixels apart, starting at y 24.
  for (size_t i = 0; i < items.size(); ++i) {
    auto* item = new QRadioButton(U(items[i]), this);
    item->setGeometry(16, 24 + 26 * static_cast<int>(i), 200, 24);
    buttons_.addButton(item, static_cast<int>(i));
  }
  SetItemIndex(itemIndex);
}

void TRadioGroup::SetItemIndex(int index) {
  // An index with no button leaves the selection as it is.
  if (QAbstractButton* b = buttons_.button(index)) b->setChecked(true);
}

QRadioButton* TRadioGroup::Item(int index) const {
  // Null for an unknown index. Every button in the group is created as a QRadioButton, so the cast
  // matches.
  return static_cast<QRadioButton*>(buttons_.button(index));
}

std::optional<std::string> TOpenDialog::Execute() const { return dialogs().OpenFileName(Filter); }

Tnvf::Tnvf(LiveLink& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(link) {
  // Registers the resource before SetPicture, further down, reads the default logo from it.
  InitLogoResource();
  setObjectName("nvf");
  setWindowTitle(U("TZ W6 NV Logo 演示"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  resize(kClientWidth, kClientHeight);
  setFont(FontPixels("宋体", 14));
  // The conversions read this fixed light grey around the picture, whatever
  // the desktop theme.
  QPalette background = palette();
  background.setColor(QPalette::Window, QColor(240, 240, 240));
  setPalette(background);
  setAutoFillBackground(true);

  // Every control sits left of or above the picture: the fill area right of
  // and below it must show nothing but the background.
  BitBtn1 = MakeButton(this, "BitBtn1", "打开BMP文件", {16, 16, 140, 32});
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  Button2 = MakeButton(this, "Button2", "下载NV Logo", {16, 60, 140, 32});
  Button3 = MakeButton(this, "Button3", "打印NV Logo", {16, 104, 140, 32});
  Button5 = MakeButton(this, "Button5", "清除NV Logo", {16, 148, 140, 32});
  Button1 = MakeButton(this, "Button1", "关闭", {16, 480, 140, 32});

  Label1 = MakeLabel(this, "Label1", SizeText(": ", 1176).c_str(), {kImageLeft, 12, 300, 20});
  SetTextColor(Label1, Qt::red, {QPalette::WindowText, QPalette::Text});

  Image1 = new PictureLabel(this);
  Image1->setObjectName("Image1");

  RadioGroup1 = new TRadioGroup(this, "RadioGroup1", "打印时大小缩放",
                                {"原始大小", "双倍宽", "双倍高", "双倍宽、高"}, 0);
  RadioGroup1->setGeometry(16, 196, 240, 136);
  RadioButton5 = MakeControl<QRadioButton>(this, "RadioButton5", U("原始"), {16, 344, 110, 24});
  RadioButton5->setEnabled(false);
  RadioButton6 = MakeControl<QRadioButton>(this, "RadioButton6", U("变换后"), {130, 344, 110, 24});
  RadioButton6->setChecked(true);

  OpenDialog1.Filter = PictureFilter();
  Options = new OptionsPanel(this);
  Options->setGeometry(16, 372, 248, 84);
  Preview = new PreviewPane(this);

  // Controls the window keeps but never shows.
  Button8 = MakeButton(this, "Button8", "定义下载位图", {164, 60, 100, 28});
  Button10 = MakeButton(this, "Button10", "打印下载位图", {164, 92, 100, 28});
  Button9 = MakeButton(this, "Button9", "Button9", {164, 124, 100, 28});
  Button4 = MakeButton(this, "Button4", "80切切刀测试", {164, 156, 100, 28});
  Button6 = MakeButton(this, "Button6", "转换后的数据TXT", {164, 380, 100, 28});
  Button7 = MakeButton(this, "Button7", "加密后的数据", {164, 412, 100, 28});
  Button11 = MakeButton(this, "Button11", "Button11", {164, 444, 100, 28});
  hcb = MakeCheck(this, "hcb", "HEX", {16, 376, 60, 24});
  Edit9 = MakeEdit(this, "Edit9", "c:\\hex.bin", {16, 404, 140, 22});
  Edit10 = MakeEdit(this, "Edit10", "$00800000", {16, 430, 140, 22});
  SetTextColor(Edit10, Qt::red, {QPalette::WindowText, QPalette::Text});
  Edit11 = MakeEdit(this, "Edit11", "0", {16, 456, 140, 22});
  for (QWidget* w : std::initializer_list<QWidget*>{Button8, Button10, Button9, Button4, Button6, Button7,
                                                    Button11, hcb, Edit9, Edit10, Edit11})
    w->hide();

  // Initial texts of Edit1 … Edit8. Edit2 and Edit3 start at 1 because they are the test page's
  // zero run and copy count.
  const char* editTexts[] = {"Edit1", "1", "1", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8"};
  std::array<QLineEdit**, 8> edits = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6, &Edit7, &Edit8};
  // Each hidden edit sits 22 pixels below the one before, starting at y 196, with its E caption
  // just to its left.
  for (int i = 0; i < 8; ++i) {
    const std::string name = "Edit" + std::to_string(i + 1);
    const std::string label = "Label" + std::to_string(i + 2);
    const std::string caption = "E" + std::to_string(i + 1);
    *edits[i] = MakeEdit(this, name.c_str(), editTexts[i], {188, 196 + 22 * i, 76, 20});
    (*edits[i])->hide();
    Labels[i] = MakeLabel(this, label.c_str(), caption.c_str(), {164, 196 + 22 * i, 22, 20});
    Labels[i]->hide();
  }

  // Done only after every control exists, because Commit reads Options, moves Image1 and updates
  // the preview.
  SetPicture(DefaultPicture());
  connect(Options, &OptionsPanel::changed, this, [this] { OptionsChanged(); });
  // The threshold and crop edits only refresh the preview; the commands read them again when
  // clicked.
  for (QLineEdit* e : {Edit10, Edit11})
    connect(e, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });

  OnClick(BitBtn1, [this] { BitBtn1Click(); });
  OnClick(Button1, [this] { Button1Click(); });
  OnClick(Button2, [this] { Button2Click(); });
  OnClick(Button3, [this] { Button3Click(); });
  OnClick(Button4, [this] { Button4Click(); });
  OnClick(Button5, [this] { Button5Click(); });
  OnClick(Button6, [this] { Button6Click(); });
  OnClick(Button7, [this] { Button7Click(); });
  OnClick(Button8, [this] { Button8Click(); });
  OnClick(Button9, [this] { Button9Click(); });
  OnClick(Button10, [this] { Button10Click(); });
  OnClick(Button11, [this] { Button11Click(); });
}

void Tnvf::SetPicture(Picture loaded) {
  Prepare(loaded);  // raises before anything has changed
  loaded_ = std::move(loaded);
  Commit();
}

void Tnvf::Prepare(const Picture& loaded) {
  const PictureOptions o = Options->Options();
  // Both results start empty, so any step that is off stays unheld. The fitted picture is reused
  // only when Prepare is given loaded_ itself, as OptionsChanged does. SetPicture passes a new
  // picture, which is always fitted afresh.
  nextFitted_.reset();
  nextPrepared_.reset();
  // Another option changing keeps the fitted picture: fitting a large photo
  // is the slow step.
  if (o.fitDots && &loaded == &loaded_ && fitted_ && fitted_->width == o.fitDots)
    nextFitted_ = *fitted_;
  else if (o.fitDots)
    nextFitted_ = FitToWidth(loaded, o.fitDots);
  // The other options act on the fitted picture, or on the loaded one when no fit is asked. When
  // all of them are off, nothing is prepared and ImagePicture falls back to the shown picture.
  PictureOptions rest = o;
  rest.fitDots = 0;
  if (!rest.AllOff()) nextPrepared_ = PreparePicture(nextFitted_ ? *nextFitted_ : loaded, rest);
}

void Tnvf::Commit() {
  // Takes over whatever Prepare made, empty steps included, then shows the fitted or loaded
  // picture at its fixed place and refreshes the dots beside it.
  fitted_ = std::move(nextFitted_);
  prepared_ = std::move(nextPrepared_);
  nextFitted_.reset();
  nextPrepared_.reset();
  Image1->Show(ShownPicture());
  Image1->move(kImageLeft, kImageTop);
  UpdatePreview();
}

void Tnvf::OptionsChanged() {
  try {
    // Working on the held loaded_ is what lets Prepare keep the fitted picture when the fit width
    // has not changed.
    Prepare(loaded_);
  } catch (const AppError& e) {
    // Typing a width goes through texts that are none; the preview says so
    // and a click refuses them.
    Preview->ShowProblem(e.what());
    return;
  }
  // Only a committed change resizes the window and rewrites the working values.
  Commit();
  ShowSize();
}

void Tnvf::UpdatePreview() {
  try {
    // Called only for its check: options that cannot apply raise here, and the preview shows the
    // reason instead of dots.
    Options->Options();
    Preview->Show(PreviewDots(ImagePicture(), StrToInt(Text(Edit11)), StrToInt(Text(Edit10)),
                              {width(), height(), Image1->x(), Image1->y()}));
  } catch (const AppError& e) {
    Preview->ShowProblem(e.what());
  }
  // Runs after success and failure alike. The preview sits kPreviewGap pixels right of Image1's
  // last column, level with the picture's top.
  Preview->move(Image1->geometry().right() + 1 + kPreviewGap, kImageTop);
}

ByteString Tnvf::Convert(RasterPath path, int crop, int32_t threshold) const {
  Options->Options();  // options that cannot apply are refused, not ignored
  // The window's size and Image1's place go with the picture because the conversion also reads
  // what surrounds it. Crop and threshold default to 0 and kDefaultThreshold.
  return ConvertPicture(ImagePicture(), {width(), height(), Image1->x(), Image1->y()}, path, crop, threshold);
}

void Tnvf::SaveHexCopy(const ByteString& bytes) {
  // While hcb is unticked, nothing is written; this is also why the listing buttons then produce
  // nothing.
  if (!hcb->isChecked()) return;
  const std::string name = Text(Edit9);
  // The transfer is measured in the given bytes and goes to the file named in Edit9, not to a
  // printer.
  link_.Run(this, bytes.size(), {std::nullopt, name},
            [&](PrinterLink& link, Transfer& t) { link.WriteFile(name, bytes, t); });
}

void Tnvf::Send(const ByteString& bytes) { link_.Send(this, bytes, NameSource::ShownText); }

void Tnvf::BitBtn1Click() {
  // The filter goes back to its first entry each time the dialog opens.
  OpenDialog1.FilterIndex = 0;
  // A file that does not load raises here, before anything has changed.
  if (auto name = OpenDialog1.Execute()) SetPicture(LoadPictureFile(*name));
  // Runs even when the dialog is cancelled, refreshing the size of the picture already held. A
  // picture that is too large stays loaded; the message only warns.
  const RasterGeometry g = ShowSize();
  if (g.byteCount >= kByteCountLimit) dialogs().ShowMessage(kPictureTooLarge);
}

RasterGeometry Tnvf::ShowSize() {
  const Picture& picture = ImagePicture();
  const RasterGeometry g = ComputeGeometry(picture.width, picture.height);
  // Edit1 and Edit2 take the geometry's units times eight: the picture's size in dots after the
  // white fill.
  SetNumber(Edit1, int64_t{g.xBytes} * 8);
  SetNumber(Edit2, int64_t{g.yBytes} * 8);
  // The window grows with the filled picture and with the dots beside it.
  const int64_t ruleWidth = g.xBytes <= kFixedUnits ? kClientWidth : int64_t{g.xBytes} * 8 + 286;
  // Up to kFixedUnits units on a side, the client size stays as it is. Beyond that, 72 width units
  // give 72 × 8 + 286 = 862 pixels, and 100 height units give 100 × 8 + 75 = 875.
  const int64_t ruleHeight = g.yBytes <= kFixedUnits ? kClientHeight : int64_t{g.yBytes} * 8 + 75;
  const QSize dots = Preview->Needed();
  // The window also widens until the picture, the gap, the preview's needed width and the margin
  // all fit, counted from kImageLeft. A 600-pixel picture with a 300-pixel preview needs 272 + 600
  // + 24 + 300 + 14 = 1210.
  const int64_t w = std::max<int64_t>(
      ruleWidth, int64_t{kImageLeft} + picture.width + kPreviewGap + dots.width() + kPreviewMargin);
  const int64_t h = std::max<int64_t>(ruleHeight, int64_t{kImageTop} + dots.height() + kPreviewMargin);
  // The sums are kept in 64 bits and cut to the largest side a desktop takes before the int cast.
  resize(static_cast<int>(std::min<int64_t>(w, kMaxWindowSide)),
         static_cast<int>(std::min<int64_t>(h, kMaxWindowSide)));
  // Edit3 and Edit4 report the size the window has after the resize.
  SetNumber(Edit3, width());
  SetNumber(Edit4, height());
  Label1->setText(U(SizeText("： ", g.byteCount).c_str()));
  return g;
}

void Tnvf::Button1Click() { close(); }

void Tnvf::Button2Click() {
  // The geometry is computed for the cropped picture, so the refusal below judges what would
  // really be sent.
  const int crop = StrToInt(Text(Edit11));
  const RasterGeometry g =
      ConversionGeometry(RasterPath::NvLogoDownload, ImagePicture().width, ImagePicture().height, crop);
  // A byte count equal to kByteCountLimit is already refused.
  if (g.byteCount >= kByteCountLimit) {
    dialogs().ShowMessage(kCannotDownload);
    return;
  }
  const int32_t threshold = StrToInt(Text(Edit10));
  const ByteString command = NvLogoDownload(g, Convert(RasterPath::NvLogoDownload, crop, threshold));
  // The export copy is written before the printer is asked, so it is there even if the send fails.
  SaveHexCopy(command);
  const ChannelChoice choice = link_.Choice(NameSource::ShownText);
  // Only an Ethernet choice overwrites Edit1 with the command's byte count.
  if (choice.channel() == Channel::Network) SetNumber(Edit1, static_cast<int64_t>(command.size()));
  // The printer gets a moment to settle before success is reported.
  const SendOutcome outcome =
      link_.Run<SendOutcome>(this, command.size(), {choice, {}}, [&](PrinterLink& link, Transfer& t) {
        const SendOutcome sent =
            link.SendToPrinter(command, choice, {.afterSendWait = timeouts::kNvDownloadAfterSend}, t);
        // Only a network send waits out the settle time.
        if (sent == SendOutcome::SentNetwork) t.Sleep(timeouts::kNvDownloadSettle);
        return sent;
      });
  link_.ShowOutcome(outcome);
  // The success box shows only after a network send; ShowOutcome reports every other result.
  if (outcome == SendOutcome::SentNetwork) dialogs().ShowMessage(kDownloadDone);
}

// RadioGroup1's item index is the print mode, from 0 (unscaled) to 3 (double width and height).
void Tnvf::Button3Click() { Send(NvLogoPrint(RadioGroup1->ItemIndex())); }

void Tnvf::Button5Click() { Send(NvLogoClear()); }

void Tnvf::Button8Click() {
  const int crop = StrToInt(Text(Edit11));
  const RasterGeometry g =
      ConversionGeometry(RasterPath::DefineBitmap, ImagePicture().width, ImagePicture().height, crop);
  // The size is clamped to the command's limits, so Label1 can show fewer bytes than the picture
  // holds.
  const DownloadSize s = LimitDownloadSize(g.xBytes, g.yBytes);
  const ByteString command =
      DefineBitmapTextLine(s) + DefineBitmap(s, Convert(RasterPath::DefineBitmap, crop));
  Label1->setText(U(SizeText(": ", s.x * s.y).c_str()));
  dialogs().ShowMessage(kDefineDone);
  SaveHexCopy(command);
  Send(command);
}

void Tnvf::Button9Click() { Send(PrintDownloadedFourWays()); }

void Tnvf::Button10Click() { Send(PrintDownloadedWithName()); }

void Tnvf::Button4Click() {
  // Edit2 supplies the zero run. CountCopy raises it once per copy sent, so a later click's page
  // carries more NULs.
  const int zeroRun = StrToInt(Text(Edit2));
  const RasterGeometry g =
      ConversionGeometry(RasterPath::TestPage, ImagePicture().width, ImagePicture().height, 0);
  // The height is the picture's own, not a filled one, while the width is given in the geometry's
  // units.
  const int height = ImagePicture().height;
  // Edit4 … Edit8 take the GS v 0 size bytes. A picture 300 dots high gives 44 and 1; with 48
  // units across, Edit8 shows 48 × 300 = 14400 bytes.
  SetNumber(Edit4, g.xL);
  SetNumber(Edit5, g.xH);
  SetNumber(Edit6, height % 256);
  SetNumber(Edit7, height / 256);
  SetNumber(Edit8, int64_t{g.xL + 256 * g.xH} * (height % 256 + 256 * (height / 256)));
  // The test page is converted with no crop and the default threshold.
  const ByteString rows = Convert(RasterPath::TestPage);
  const ByteString page = TestPage(TestPageImagePart(g.xBytes, height, rows), zeroRun);
  const int copies = StrToInt(Text(Edit3));
  SendTestPageCopies(page, copies);
}

// Edit2 is read as an int and written back one higher.
void Tnvf::CountCopy() { SetNumber(Edit2, int64_t{StrToInt(Text(Edit2))} + 1); }

// The port stays open for all copies; Ethernet, which the page was not
// written for, gets one connection per copy. The counter moves as each copy
// has gone out.
void Tnvf::SendTestPageCopies(const ByteString& page, int copies) {
  // The channel is chosen once and passed along for all copies.
  const ChannelChoice choice = link_.Choice(NameSource::ShownText);
  uint64_t total = 0;
  // Each numbered copy is built here only to count its bytes for the progress total. With copies
  // at 0 or below, the total is 0.
  for (int i = 1; i <= copies; ++i) total += TestPageCopy(i, page).size();
  const SendOutcome outcome =
      link_.Run<SendOutcome>(this, total, {choice, {}}, [&](PrinterLink& link, Transfer& t) {
        // Copies are built from the index that SendCopies gives. The after-copy callback hands
        // CountCopy over to the interface thread, where Qt widgets belong.
        return link.SendCopies(
            choice, copies, [&](int i) { return TestPageCopy(i, page); },
            [&](int) { LiveLink::OnInterfaceThread([this] { CountCopy(); }); }, t);
      });
  link_.ShowOutcome(outcome);
}

void Tnvf::ListingClick(bool scrambled) {
  const RasterGeometry g =
      ConversionGeometry(RasterPath::Listing, ImagePicture().width, ImagePicture().height, 0);
  // The listing has the same size limit as the download.
  if (g.byteCount >= kByteCountLimit) {
    dialogs().ShowMessage(kCannotDownload);
    return;
  }
  // The listing goes only to the export file, so with hcb unticked the click ends after the size
  // check.
  SaveHexCopy(LayoutListing(ListingItems(g, Convert(RasterPath::Listing), scrambled)));
}

void Tnvf::Button6Click() { ListingClick(false); }

void Tnvf::Button7Click() { ListingClick(true); }

void Tnvf::Button11Click() {
  ByteString bytes;
  try {
    // The read stops at kMaxBufferBytes. A larger file raises EOutOfMemory, as an oversized test
    // page does; other read errors pass through unchanged.
    bytes = ReadFileBytes(Text(Edit9), static_cast<size_t>(kMaxBufferBytes));
  } catch (const EFileTooLarge&) {
    throw EOutOfMemory();
  }
  Send(bytes);
}

}  // namespace printset
