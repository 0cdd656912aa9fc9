/*
 * Loads a picture, converts it and stores, prints or clears it as an NV logo through the shared
 * LiveLink, with the converted dots shown beside it. A picture goes through SetPicture, then
 * Prepare, which fits it and applies the options into next pictures and may raise, then Commit,
 * which swaps them in, shows them and redraws the preview; a failure in Prepare leaves the shown
 * state as it was. Edits are mirrored into WorkingNumber values that hold a 64-bit number or the
 * raw text. The click handlers build Values from these and run named actions through Invoke.
 * ShowSize resizes the window to fit the picture and the dots, then writes the sizes it derives
 * back into the edits.
 */
#include "windows/nvlogo_window.h"

#include <QFile>
#include <QStyle>
#include <algorithm>
#include <cstdint>

#include "actions/picture_files.h"
#include "core/dialogs.h"
#include "core/errors.h"
#include "core/numconv.h"
#include "link/devicefile.h"
#include "nvlogo/listing.h"
#include "nvlogo/nvcommands.h"
#include "pictures/picture_reader.h"
#include "widgets/action_invoke.h"
#include "widgets/live_link.h"
#include "widgets/vcl.h"

// Outside any namespace, as the resource system asks.
static void InitLogoResource() { Q_INIT_RESOURCE(nvlogo); }

namespace printset {

namespace {
// The window's smallest size, the size used when the picture fits in kFixedUnits.
constexpr int kClientWidth = 750;
constexpr int kClientHeight = 539;
// The resize rule assumes the picture here.
constexpr int kImageLeft = 272;
// The picture's top-left corner is (kImageLeft, kImageTop); the preview shares kImageTop.
constexpr int kImageTop = 40;
// Beyond 58 units the window grows with the picture.
constexpr int kFixedUnits = 58;
// The dots start this far right of the picture: past its white fill, so
// that what the conversion reads there is still the window's background.
constexpr int kPreviewGap = 24;
// Space kept right of and below the dots when ShowSize sizes the window.
constexpr int kPreviewMargin = 14;
// The largest window side a desktop takes.
constexpr int kMaxWindowSide = 32767;

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

Picture DefaultPicture() {
  QFile file(QStringLiteral(":/nvlogo/default_logo.bmp"));
  // A resource that cannot be opened gives an empty Picture rather than an error.
  if (!file.open(QIODevice::ReadOnly)) return Picture{};
  const QByteArray data = file.readAll();
  return DecodeBmp(std::string_view(data.constData(), static_cast<size_t>(data.size())));
}

// Callers pass their own colon text; the byte count follows it.
std::string SizeText(const char* colon, int bytes) {
  return std::string("位图大小") + colon + std::to_string(bytes) + " 字节";
}
}  // namespace

TRadioGroup::TRadioGroup(QWidget* parent, const char* name, const char* caption,
                         const std::vector<const char*>& items, int itemIndex)
    : QGroupBox(U(caption), parent) {
  setObjectName(name);
  for (size_t i = 0; i < items.size(); ++i) {
    auto* item = new QRadioButton(U(items[i]), this);
    // Items are stacked 26 pixels apart from y 24; for four items that is 24, 50, 76 and 102. Each
    // item's id in the group is its index.
    item->setGeometry(16, 24 + 26 * static_cast<int>(i), 200, 24);
    buttons_.addButton(item, static_cast<int>(i));
  }
  SetItemIndex(itemIndex);
}

void TRadioGroup::SetItemIndex(int index) {
  // An index with no button, such as -1 or one past the last item, leaves the checks as they are.
  if (QAbstractButton* b = buttons_.button(index)) b->setChecked(true);
}

QRadioButton* TRadioGroup::Item(int index) const {
  // Gives nullptr for an index with no button.
  return static_cast<QRadioButton*>(buttons_.button(index));
}

std::optional<std::string> TOpenDialog::Execute() const { return dialogs().OpenFileName(Filter); }

Tnvf::WorkingNumber Tnvf::WorkingNumber::Read(const std::string& text) {
  WorkingNumber read;
  // Text that reads as a number is kept as that number; any other text, such as "abc", is kept as
  // typed.
  if (const auto number = TryStrToInt(text))
    read.value_ = int64_t{*number};
  else
    read.value_ = text;
  return read;
}

std::optional<int64_t> Tnvf::WorkingNumber::Number() const {
  if (const int64_t* number = std::get_if<int64_t>(&value_)) return *number;
  return std::nullopt;
}

int Tnvf::WorkingNumber::Int() const {
  const std::optional<int64_t> number = Number();
  // A number within 32-bit range is returned directly; 3000000000, for example, goes to StrToInt
  // with its text.
  if (number && *number >= INT32_MIN && *number <= INT32_MAX) return static_cast<int>(*number);
  // Counted past the largest number, or typed as none: refused as typed.
  return StrToInt(Text());
}

std::string Tnvf::WorkingNumber::Text() const {
  // A number is given back in decimal, not in the form that was typed.
  if (const auto number = Number()) return std::to_string(*number);
  return std::get<std::string>(value_);
}

void Tnvf::Mirror(QLineEdit* edit, WorkingNumber& value, std::function<void()> typed) {
  // Reads the current text first, so the value matches the edit before any change.
  value = WorkingNumber::Read(Text(edit));
  // value is captured by reference and must outlive the connection; here each is a member of this
  // window. typed runs after the value is updated.
  connect(edit, &QLineEdit::textChanged, this, [&value, typed = std::move(typed)](const QString& text) {
    value = WorkingNumber::Read(text.toStdString());
    if (typed) typed();
  });
}

void Tnvf::Show(QLineEdit* edit, WorkingNumber& value, int64_t number) {
  // The value is set first; the setText below then goes through the mirror handler, which reads
  // the new text back.
  value = number;
  edit->setText(QString::number(number));
}

Tnvf::Tnvf(LiveLink& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(link) {
  // Must run before DefaultPicture reads from the resource below.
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
  openButton_ = MakeButton(this, "BitBtn1", "打开BMP文件", {16, 16, 140, 32});
  // The other buttons get no icon.
  openButton_->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  storeButton_ = MakeButton(this, "Button2", "下载NV Logo", {16, 60, 140, 32});
  printButton_ = MakeButton(this, "Button3", "打印NV Logo", {16, 104, 140, 32});
  clearButton_ = MakeButton(this, "Button5", "清除NV Logo", {16, 148, 140, 32});
  closeButton_ = MakeButton(this, "Button1", "关闭", {16, 480, 140, 32});

  // The placeholder size text is replaced by ShowSize.
  sizeLabel_ = MakeLabel(this, "Label1", SizeText(": ", 1176).c_str(), {kImageLeft, 12, 300, 20});
  SetTextColor(sizeLabel_, Qt::red, {QPalette::WindowText, QPalette::Text});

  image_ = new PictureLabel(this);
  image_->setObjectName("Image1");

  printSizeGroup_ = new TRadioGroup(this, "RadioGroup1", "打印时大小缩放",
                                    {"原始大小", "双倍宽", "双倍高", "双倍宽、高"}, 0);
  printSizeGroup_->setGeometry(16, 196, 240, 136);
  unscaledRadio_ = MakeControl<QRadioButton>(this, "RadioButton5", U("原始"), {16, 344, 110, 24});
  // RadioButton5 is disabled and RadioButton6 starts checked; no handler in this file reads
  // either.
  unscaledRadio_->setEnabled(false);
  convertedRadio_ = MakeControl<QRadioButton>(this, "RadioButton6", U("变换后"), {130, 344, 110, 24});
  convertedRadio_->setChecked(true);

  // The filter is set once; BitBtn1Click resets the filter index at each open.
  OpenDialog1.Filter = PictureFilter();
  options_ = new OptionsPanel(this);
  options_->setGeometry(16, 372, 248, 84);
  // Positioned by UpdatePreview, right of the picture.
  preview_ = new PreviewPane(this);

  // Controls the window keeps but never shows.
  defineBitmapButton_ = MakeButton(this, "Button8", "定义下载位图", {164, 60, 100, 28});
  printNamedButton_ = MakeButton(this, "Button10", "打印下载位图", {164, 92, 100, 28});
  printFourWaysButton_ = MakeButton(this, "Button9", "Button9", {164, 124, 100, 28});
  testPageButton_ = MakeButton(this, "Button4", "80切切刀测试", {164, 156, 100, 28});
  listingButton_ = MakeButton(this, "Button6", "转换后的数据TXT", {164, 380, 100, 28});
  scrambledListingButton_ = MakeButton(this, "Button7", "加密后的数据", {164, 412, 100, 28});
  sendFileButton_ = MakeButton(this, "Button11", "Button11", {164, 444, 100, 28});
  hexCopyBox_ = MakeCheck(this, "hcb", "HEX", {16, 376, 60, 24});
  exportFileEdit_ = MakeEdit(this, "Edit9", "c:\\hex.bin", {16, 404, 140, 22});
  thresholdEdit_ = MakeEdit(this, "Edit10", "$00800000", {16, 430, 140, 22});
  SetTextColor(thresholdEdit_, Qt::red, {QPalette::WindowText, QPalette::Text});
  cropEdit_ = MakeEdit(this, "Edit11", "0", {16, 456, 140, 22});
  // These stay hidden, but their click handlers and bindings below are still connected.
  for (QWidget* w : std::initializer_list<QWidget*>{
           defineBitmapButton_, printNamedButton_, printFourWaysButton_, testPageButton_, listingButton_,
           scrambledListingButton_, sendFileButton_, hexCopyBox_, exportFileEdit_, thresholdEdit_, cropEdit_})
    w->hide();

  const char* editTexts[] = {"Edit1", "1", "1", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8"};
  std::array<QLineEdit*, 8> edits;
  // Makes Edit1 … Edit8 with Label2 … Label9 captioned E1 … E8, stacked 22 pixels apart; for i = 3
  // that is Edit4 and Label5 "E4" at y 262. All start hidden.
  for (int i = 0; i < 8; ++i) {
    const std::string name = "Edit" + std::to_string(i + 1);
    const std::string label = "Label" + std::to_string(i + 2);
    const std::string caption = "E" + std::to_string(i + 1);
    edits[i] = MakeEdit(this, name.c_str(), editTexts[i], {188, 196 + 22 * i, 76, 20});
    edits[i]->hide();
    editCaptions_[i] = MakeLabel(this, label.c_str(), caption.c_str(), {164, 196 + 22 * i, 22, 20});
    editCaptions_[i]->hide();
  }
  // The first three edits carry the filled width, the zero run and the copies; the rest carry the
  // page geometry.
  filledWidthEdit_ = edits[0];
  zeroRunEdit_ = edits[1];
  copiesEdit_ = edits[2];
  std::copy(edits.begin() + 3, edits.end(), pageGeometryEdits_.begin());

  // The working values start as the edits' design texts read them.
  Mirror(filledWidthEdit_, filledWidth_);
  Mirror(zeroRunEdit_, zeroRun_);
  Mirror(copiesEdit_, copies_);
  for (size_t i = 0; i < pageGeometry_.size(); ++i) Mirror(pageGeometryEdits_[i], pageGeometry_[i]);
  // Editing the threshold or the crop redraws the preview at once.
  Mirror(thresholdEdit_, threshold_, [this] { UpdatePreview(); });
  Mirror(cropEdit_, crop_, [this] { UpdatePreview(); });
  // The export file is kept as plain text, not as a WorkingNumber.
  exportFile_ = Text(exportFileEdit_);
  connect(exportFileEdit_, &QLineEdit::textChanged, this,
          [this](const QString& text) { exportFile_ = text.toStdString(); });

  SetPicture(DefaultPicture());
  // Connected after the default picture is set, so that first SetPicture runs on its own.
  connect(options_, &OptionsPanel::changed, this, [this] { OptionsChanged(); });

  OnClick(openButton_, [this] { BitBtn1Click(); });
  OnClick(closeButton_, [this] { Button1Click(); });
  OnClick(storeButton_, [this] { Button2Click(); });
  OnClick(printButton_, [this] { Button3Click(); });
  OnClick(testPageButton_, [this] { Button4Click(); });
  OnClick(clearButton_, [this] { Button5Click(); });
  OnClick(listingButton_, [this] { Button6Click(); });
  OnClick(scrambledListingButton_, [this] { Button7Click(); });
  OnClick(defineBitmapButton_, [this] { Button8Click(); });
  OnClick(printFourWaysButton_, [this] { Button9Click(); });
  OnClick(printNamedButton_, [this] { Button10Click(); });
  OnClick(sendFileButton_, [this] { Button11Click(); });
  // A button that runs a row says what it does, as the other windows' do.
  for (auto [button, action] : {std::pair{storeButton_, "nv-logo-store"},
                                {printButton_, "nv-logo-print"},
                                {testPageButton_, "test-page"},
                                {clearButton_, "nv-logo-clear"},
                                {defineBitmapButton_, "bit-image-define"},
                                {printFourWaysButton_, "bit-image-print"},
                                {printNamedButton_, "bit-image-print-named"},
                                {sendFileButton_, "send-file"}})
    Bind(button, {action});
}

void Tnvf::SetPicture(Picture loaded) {
  // The picture is shared and const, so Prepare can reuse it in fitted_ without copying.
  auto shared = std::make_shared<const Picture>(std::move(loaded));
  Prepare(shared);  // raises before anything has changed
  // loaded_ changes only once Prepare has succeeded. A new pointer never equals the old loaded_,
  // so a new picture is fitted again.
  loaded_ = std::move(shared);
  Commit();
}

void Tnvf::Prepare(const std::shared_ptr<const Picture>& loaded) {
  const PictureOptions o = options_->Options();
  // Results from an earlier Prepare that was never committed are dropped.
  nextFitted_.reset();
  nextPrepared_.reset();
  // Another option changing keeps the fitted picture: fitting a large photo
  // is the slow step.
  if (o.fitDots && loaded == loaded_ && fitted_ && fitted_->width == o.fitDots)
    nextFitted_ = fitted_;
  else if (o.fitDots)
    nextFitted_ = std::make_shared<const Picture>(FitToWidth(*loaded, o.fitDots));
  // The fit is done above, so only the other options are left for PreparePicture. With all of them
  // off, nextPrepared_ stays empty.
  PictureOptions rest = o;
  rest.fitDots = 0;
  if (!rest.AllOff())
    nextPrepared_ =
        std::make_shared<const Picture>(PreparePicture(nextFitted_ ? *nextFitted_ : *loaded, rest));
}

void Tnvf::Commit() {
  // Only here do the next pictures become the current ones.
  fitted_ = std::move(nextFitted_);
  prepared_ = std::move(nextPrepared_);
  nextFitted_.reset();
  nextPrepared_.reset();
  image_->Show(ShownPicture());
  // The picture stays at the fixed corner that ShowSize and the conversions assume.
  image_->move(kImageLeft, kImageTop);
  UpdatePreview();
}

void Tnvf::OptionsChanged() {
  try {
    // Prepares from the same loaded picture, so changes to the other options can reuse the fit.
    Prepare(loaded_);
  } catch (const AppError& e) {
    // Typing a width goes through texts that are none; the preview says so
    // and a click refuses them.
    preview_->ShowProblem(e.what());
    return;
  }
  Commit();
  // The fitted or prepared picture may change size, so the window is resized and the size texts
  // are rewritten.
  ShowSize();
}

void Tnvf::UpdatePreview() {
  try {
    // Called first, so options that cannot apply show as the preview's problem instead of dots.
    options_->Options();
    preview_->Show(PreviewDots(ImagePicture(), crop_.Int(), threshold_.Int(),
                               {width(), height(), image_->x(), image_->y()}));
  } catch (const AppError& e) {
    // An AppError from the options or from reading the crop and threshold shows here, and no dots
    // are drawn.
    preview_->ShowProblem(e.what());
  }
  // Moved on each call, error or not: 24 pixels right of the picture's right edge.
  preview_->move(image_->geometry().right() + 1 + kPreviewGap, kImageTop);
}

ByteString Tnvf::Convert(RasterPath path) const {
  options_->Options();  // options that cannot apply are refused, not ignored
  return ConvertPicture(ImagePicture(), {width(), height(), image_->x(), image_->y()}, path);
}

// Nothing is written unless the HEX box is checked.
void Tnvf::SaveHexCopy(const ByteString& bytes) {
  if (!hexCopyBox_->isChecked()) return;
  const std::string name = exportFile_;
  // The bytes go to the Edit9 file name through the link's WriteFile, with bytes.size() as the
  // transfer's size.
  link_.Run(this, bytes.size(), {std::nullopt, name},
            [&](PrinterLink& link, Transfer& t) { link.WriteFile(name, bytes, t); });
}

void Tnvf::BitBtn1Click() {
  // The filter index goes back to the first entry at each open.
  OpenDialog1.FilterIndex = 0;
  // A file that does not load raises here, before anything has changed.
  if (auto name = OpenDialog1.Execute()) {
    // loadedFile_ changes only after SetPicture succeeds.
    SetPicture(LoadPictureFile(*name));
    loadedFile_ = *name;
  }
  // Runs even when no file was chosen, so the size check also covers the current picture.
  const RasterGeometry g = ShowSize();
  if (g.byteCount >= kByteCountLimit) dialogs().ShowMessage(kPictureTooLarge);
}

RasterGeometry Tnvf::ShowSize() {
  const Picture& picture = ImagePicture();
  const RasterGeometry g = ComputeGeometry(picture.width, picture.height);
  // The filled width in dots is xBytes × 8.
  Show(filledWidthEdit_, filledWidth_, int64_t{g.xBytes} * 8);
  Show(zeroRunEdit_, zeroRun_, int64_t{g.yBytes} * 8);
  // The window grows with the filled picture and with the dots beside it.
  const int64_t ruleWidth = g.xBytes <= kFixedUnits ? kClientWidth : int64_t{g.xBytes} * 8 + 286;
  const int64_t ruleHeight = g.yBytes <= kFixedUnits ? kClientHeight : int64_t{g.yBytes} * 8 + 75;
  const QSize dots = preview_->Needed();
  // The window must also hold the picture and the dots: with a 480-wide picture and 480-wide dots
  // that is 272 + 480 + 24 + 480 + 14 = 1270, which beats 766.
  const int64_t w = std::max<int64_t>(
      ruleWidth, int64_t{kImageLeft} + picture.width + kPreviewGap + dots.width() + kPreviewMargin);
  const int64_t h = std::max<int64_t>(ruleHeight, int64_t{kImageTop} + dots.height() + kPreviewMargin);
  // Each side is capped at kMaxWindowSide before narrowing to int.
  resize(static_cast<int>(std::min<int64_t>(w, kMaxWindowSide)),
         static_cast<int>(std::min<int64_t>(h, kMaxWindowSide)));
  // The copies edit and the first page-geometry edit receive the window's new width and height.
  Show(copiesEdit_, copies_, width());
  Show(pageGeometryEdits_[0], pageGeometry_[0], height());
  sizeLabel_->setText(U(SizeText("： ", g.byteCount).c_str()));
  return g;
}

void Tnvf::Button1Click() { close(); }

// The picture rows convert the picture as this window shows it, in its
// own client area and background.
Values Tnvf::PictureValues() const {
  Values v;
  // The check callback refuses options that cannot apply before the conversion runs.
  v.picture = WindowPicture(ImageShared(), {width(), height(), image_->x(), image_->y()},
                            [this] { options_->Options(); });  // options that cannot apply are refused
  // The file and options as the command line names them, for a recorded
  // line; the picture above has them applied already.
  if (!loadedFile_.empty()) v.Set("file", loadedFile_);
  // The options are read a second time only to name them; an error is dropped here, as the check
  // above has already raised it.
  try {
    const PictureOptions o = options_->Options();
    if (o.fitDots) v.Set("fit", std::to_string(o.fitDots));
    v.Set("dither", ConversionName(o.conversion));
    v.Set("level", std::to_string(o.level));
    v.Set("invert", o.invert ? "on" : "off");
  } catch (const AppError&) {
    // The check above refuses them before the conversion.
  }
  return v;
}

void Tnvf::Button2Click() {
  RunHooks hooks;
  // After the plan is made, the hex copy is saved. On the network channel the filled-width edit
  // shows the plan's byte count instead.
  hooks.prepared = [this](const Plan& plan) {
    SaveHexCopy(plan.bytes);
    if (plan.choice.channel() == Channel::Network)
      Show(filledWidthEdit_, filledWidth_, static_cast<int64_t>(plan.bytes.size()));
  };
  Invoke(
      "nv-logo-store",
      [this] {
        Values v = PictureValues();
        // Crop and threshold are sent as their texts, typed or counted.
        v.Set("crop", crop_.Text());
        v.Set("threshold", threshold_.Text());
        return v;
      },
      hooks);
}

void Tnvf::Invoke(const char* action, const std::function<Values()>& read) {
  // Runs with default hooks.
  Invoke(action, read, RunHooks());
}

void Tnvf::Invoke(const char* action, const std::function<Values()>& read, const RunHooks& hooks) {
  // A missing reader sends empty Values.
  InvokeAction(
      link_, this, {action}, read ? read : [] { return Values(); }, hooks);
}

void Tnvf::Button3Click() {
  Invoke("nv-logo-print", [this] {
    // The print size is the radio group's checked index.
    return Values({{"size", ChoiceValue("nv-logo-print", "size", printSizeGroup_->ItemIndex())}});
  });
}

// Sends no values.
void Tnvf::Button5Click() { Invoke("nv-logo-clear"); }

void Tnvf::Button8Click() {
  RunHooks hooks;
  hooks.prepared = [this](const Plan& plan) {
    // The label shows s.x × s.y, the defined bitmap's size, before the message and the hex copy.
    const DownloadSize s = DefinedBitmapSize(ImagePicture(), crop_.Int());
    sizeLabel_->setText(U(SizeText(": ", s.x * s.y).c_str()));
    dialogs().ShowMessage(kDefineDone);
    SaveHexCopy(plan.bytes);
  };
  Invoke(
      "bit-image-define",
      [this] {
        Values v = PictureValues();
        v.Set("crop", crop_.Text());
        return v;
      },
      hooks);
}

void Tnvf::Button9Click() { Invoke("bit-image-print"); }

void Tnvf::Button10Click() { Invoke("bit-image-print-named"); }

// The zero run and the copies are read as the click starts; the geometry
// shows in Edit4 … Edit8, and the zero run counts on as each copy has gone
// out. The port stays open for all copies; Ethernet, which the page was not
// written for, gets one connection per copy.
void Tnvf::Button4Click() {
  RunHooks hooks;
  hooks.prepared = [this](const Plan&) {
    // For a picture 300 high, the third and fourth values are 44 and 1. The fifth is (xL + 256 ×
    // xH) × 300; with xL 48 and xH 0 that is 14400.
    const int height = ImagePicture().height;
    const RasterGeometry g = ConversionGeometry(RasterPath::TestPage, ImagePicture().width, height, 0);
    const int64_t shown[] = {g.xL, g.xH, height % 256, height / 256,
                             int64_t{g.xL + 256 * g.xH} * (height % 256 + 256 * (height / 256))};
    for (size_t i = 0; i < pageGeometry_.size(); ++i) Show(pageGeometryEdits_[i], pageGeometry_[i], shown[i]);
  };
  // The hook goes through OnInterfaceThread, so CountCopy updates the edit from there.
  hooks.afterCopy = [this](int) { LiveLink::OnInterfaceThread([this] { CountCopy(); }); };
  Invoke(
      "test-page",
      [this] {
        Values v = PictureValues();
        v.Set("zero-run", zeroRun_.Text());
        v.Set("copies", copies_.Text());
        return v;
      },
      hooks);
}

void Tnvf::CountCopy() {
  // Counts on only while the zero run holds a number; text that is not a number is left as it is.
  if (const auto run = zeroRun_.Number()) Show(zeroRunEdit_, zeroRun_, *run + 1);
}

void Tnvf::ListingClick(bool scrambled) {
  const RasterGeometry g =
      ConversionGeometry(RasterPath::Listing, ImagePicture().width, ImagePicture().height, 0);
  // At kByteCountLimit or over, a message is shown and nothing is converted.
  if (g.byteCount >= kByteCountLimit) {
    dialogs().ShowMessage(kCannotDownload);
    return;
  }
  // The listing is written only through SaveHexCopy, so nothing is written with the HEX box
  // unchecked.
  SaveHexCopy(LayoutListing(ListingItems(g, Convert(RasterPath::Listing), scrambled)));
}

void Tnvf::Button6Click() { ListingClick(false); }

void Tnvf::Button7Click() { ListingClick(true); }

void Tnvf::Button11Click() {
  // Sends the file named in Edit9.
  Invoke("send-file", [this] { return Values({{"file", exportFile_}}); });
}

}  // namespace printset
