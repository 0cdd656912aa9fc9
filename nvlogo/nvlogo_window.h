#pragma once
// The NV logo tool: load a bitmap, store it in the printer, print it.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <array>
#include <optional>
#include <string>

#include "core/bytes.h"
#include "nvlogo/bmp.h"
#include "nvlogo/conversion.h"
#include "nvlogo/options_panel.h"
#include "nvlogo/picture_image.h"
#include "nvlogo/preview_pane.h"

namespace printset {

class LiveLink;

// The two boxes that tell of success rather than of a problem.
inline constexpr const char* kDownloadDone = "恭喜！！NV Logo 下载成功！";
inline constexpr const char* kDefineDone = "恭喜！！定义下载位图成功！";

// A framed group of radio items of which one is selected.
class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  TRadioGroup(QWidget* parent, const char* name, const char* caption, const std::vector<const char*>& items,
              int itemIndex);
  int ItemIndex() const { return buttons_.checkedId(); }
  void SetItemIndex(int index);
  QRadioButton* Item(int index) const;

 private:
  QButtonGroup buttons_;
};

// The file-open dialog of the window: its filter, asked through dialogs().
struct TOpenDialog {
  std::string Filter;
  int FilterIndex = 0;
  std::optional<std::string> Execute() const;
};

// The NV logo window. Each control's member name is also its objectName,
// by which scripts address it; the comment beside it says what it is.
// Image1 shows the loaded picture fitted to the paper; the conversions read
// it after the options' conversion and inversion, and the preview shows the
// dots of the download.
class Tnvf : public QWidget {
  Q_OBJECT
 public:
  explicit Tnvf(LiveLink& link, QWidget* parent = nullptr);

  // Handlers, named after their buttons.
  void BitBtn1Click();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void Button7Click();
  void Button8Click();
  void Button9Click();
  void Button10Click();
  void Button11Click();

  // When hcb is ticked, the bytes go to the export file of Edit9.
  void SaveHexCopy(const ByteString& bytes);

  // The picture the conversions read: as its file holds it while every
  // option is off.
  const Picture& ImagePicture() const { return prepared_ ? *prepared_ : ShownPicture(); }
  // The picture Image1 shows: as loaded, fitted when asked.
  const Picture& ShownPicture() const { return fitted_ ? *fitted_ : loaded_; }

  // Visible controls.
  QPushButton* BitBtn1;        // opens a bitmap file
  QPushButton* Button2;        // stores the picture in the printer as its NV logo
  QPushButton* Button3;        // prints the stored NV logo at the size of RadioGroup1
  QPushButton* Button5;        // replaces the stored NV logo with a blank one
  QPushButton* Button1;        // closes (hides) the window
  PictureLabel* Image1;        // the loaded picture, at its own size
  QLabel* Label1;              // the picture's size in the printer, in bytes
  TRadioGroup* RadioGroup1;    // print size: unscaled, double width, height or both
  QRadioButton* RadioButton5;  // "unscaled", disabled; nothing reads it
  QRadioButton* RadioButton6;  // "after conversion", selected; nothing reads it
  TOpenDialog OpenDialog1;     // the file dialog of BitBtn1
  OptionsPanel* Options;       // fit, conversion and invert, applied before the conversion
  PreviewPane* Preview;        // the dots the download would send, and their count
  // Hidden, yet scripts can use them.
  QPushButton* Button8;   // defines the picture as a downloaded bitmap
  QPushButton* Button10;  // prints the downloaded bitmap with a name line
  QPushButton* Button9;   // prints the downloaded bitmap in its four modes
  QPushButton* Button4;   // prints the test page, Edit3 copies of it
  QPushButton* Button6;   // writes the NV logo command as a ".db" listing
  QPushButton* Button7;   // the same listing, scrambled
  QPushButton* Button11;  // sends the export file to the printer
  QCheckBox* hcb;         // when ticked, results also go to the export file
  QLineEdit* Edit9;       // name of the export file
  QLineEdit* Edit10;      // dot threshold of the NV logo download
  QLineEdit* Edit11;      // crop offset: columns left out at the picture's left
  // Working values, hidden: what the loader and the commands leave there,
  // and the test page's two inputs.
  QLineEdit* Edit1;               // width in dots after the white fill; an Ethernet download's byte count
  QLineEdit* Edit2;               // height after the fill; the test page's run of zero bytes, +1 a copy
  QLineEdit* Edit3;               // window width after loading; copies of the test page
  QLineEdit* Edit4;               // window height after loading; the test page's width units, low byte
  QLineEdit* Edit5;               // the test page's width units, high byte
  QLineEdit* Edit6;               // the test page's height, low byte
  QLineEdit* Edit7;               // the test page's height, high byte
  QLineEdit* Edit8;               // the test page's picture size in bytes
  std::array<QLabel*, 8> Labels;  // Label2 … Label9: "E1" … "E8", captions of Edit1 … Edit8

 private:
  // Applies the options to `loaded` and shows the result; nothing changes
  // when they cannot apply.
  void SetPicture(Picture loaded);
  void Prepare(const Picture& loaded);
  void Commit();
  // The loader's steps after the load: geometry, working values, window size
  // and size label.
  RasterGeometry ShowSize();
  void OptionsChanged();
  void UpdatePreview();
  // The raster bytes of one conversion of the picture as the window shows it.
  ByteString Convert(RasterPath path, int crop = 0, int32_t threshold = kDefaultThreshold) const;
  void ListingClick(bool scrambled);
  void Send(const ByteString& bytes);
  void SendTestPageCopies(const ByteString& page, int copies);
  void CountCopy();

  LiveLink& link_;
  // Decoded once, then fitted and converted as the options ask; each step
  // is held only when it changes the picture.
  Picture loaded_;
  std::optional<Picture> fitted_;
  std::optional<Picture> prepared_;
  // What Prepare made, until Commit shows it.
  std::optional<Picture> nextFitted_;
  std::optional<Picture> nextPrepared_;
};

}  // namespace printset
