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
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "actions/action.h"
#include "core/bytes.h"
#include "nvlogo/bmp.h"
#include "nvlogo/conversion.h"
#include "nvlogo/nvcommands.h"
#include "windows/options_panel.h"
#include "windows/picture_image.h"
#include "windows/preview_pane.h"

namespace printset {

class LiveLink;
struct RunHooks;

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

  // The picture the conversions read: as its file holds it while every
  // option is off.
  const Picture& ImagePicture() const { return *ImageShared(); }

  // The file dialog of the open button (BitBtn1).
  TOpenDialog OpenDialog1;

 private:
  // A whole number of the window's state that a hidden edit shows and a
  // script may type: the number, or the typed text that is none, which the
  // click reading it refuses as the number conversion does.
  class WorkingNumber {
   public:
    WorkingNumber(int64_t number = 0) : value_(number) {}
    // What was typed: a number where StrToInt reads one, else the text.
    static WorkingNumber Read(const std::string& text);
    std::optional<int64_t> Number() const;
    // The number; raises the conversion error for a text that is none.
    int Int() const;
    // As a row reads it: the number in decimal, or the text as typed.
    std::string Text() const;

   private:
    std::variant<int64_t, std::string> value_;
  };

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

  // When hcb is ticked, the bytes go to the export file.
  void SaveHexCopy(const ByteString& bytes);

  // The same picture, shared with the rows a click runs: no copy per click.
  const std::shared_ptr<const Picture>& ImageShared() const { return prepared_ ? prepared_ : ShownShared(); }
  // The picture Image1 shows: as loaded, fitted when asked.
  const Picture& ShownPicture() const { return *ShownShared(); }
  const std::shared_ptr<const Picture>& ShownShared() const { return fitted_ ? fitted_ : loaded_; }

  // The edit shows `value`, and what is typed there becomes it; `typed`
  // follows a change.
  void Mirror(QLineEdit* edit, WorkingNumber& value, std::function<void()> typed = {});
  // Sets a working value and the edit that shows it.
  static void Show(QLineEdit* edit, WorkingNumber& value, int64_t number);

  // Applies the options to `loaded` and shows the result; nothing changes
  // when they cannot apply.
  void SetPicture(Picture loaded);
  void Prepare(const std::shared_ptr<const Picture>& loaded);
  void Commit();
  // The loader's steps after the load: geometry, working values, window size
  // and size label.
  RasterGeometry ShowSize();
  void OptionsChanged();
  void UpdatePreview();
  // The raster bytes of one conversion of the picture as the window shows it.
  ByteString Convert(RasterPath path) const;
  void ListingClick(bool scrambled);
  // The values of the picture rows: the picture as the window shows it.
  Values PictureValues() const;
  // Invokes the action row of a button with what read() gives (InvokeAction),
  // unlike link_.Run, which is any other work of the link.
  void Invoke(const char* action, const std::function<Values()>& read = {});
  void Invoke(const char* action, const std::function<Values()>& read, const RunHooks& hooks);
  void CountCopy();

  // Each control's objectName is its design name (BitBtn1, Button1 …
  // Button11, Image1, Label1 … Label9, RadioGroup1, RadioButton5,
  // RadioButton6, hcb, Edit1 … Edit11), by which scripts reach it.
  // Visible controls.
  QPushButton* openButton_;       // opens a bitmap file
  QPushButton* storeButton_;      // stores the picture in the printer as its NV logo
  QPushButton* printButton_;      // prints the stored NV logo at the size of printSizeGroup_
  QPushButton* clearButton_;      // replaces the stored NV logo with a blank one
  QPushButton* closeButton_;      // closes (hides) the window
  PictureLabel* image_;           // the loaded picture, at its own size
  QLabel* sizeLabel_;             // the picture's size in the printer, in bytes
  TRadioGroup* printSizeGroup_;   // print size: unscaled, double width, height or both
  QRadioButton* unscaledRadio_;   // "unscaled", disabled; nothing reads it
  QRadioButton* convertedRadio_;  // "after conversion", selected; nothing reads it
  // Hidden, yet scripts can use them.
  QPushButton* defineBitmapButton_;      // defines the picture as a downloaded bitmap
  QPushButton* printNamedButton_;        // prints the downloaded bitmap with a name line
  QPushButton* printFourWaysButton_;     // prints the downloaded bitmap in its four modes
  QPushButton* testPageButton_;          // prints the test page, copies_ copies of it
  QPushButton* listingButton_;           // writes the NV logo command as a ".db" listing
  QPushButton* scrambledListingButton_;  // the same listing, scrambled
  QPushButton* sendFileButton_;          // sends the export file to the printer
  QCheckBox* hexCopyBox_;                // when ticked, results also go to the export file
  QLineEdit* exportFileEdit_;            // shows exportFile_
  QLineEdit* thresholdEdit_;             // shows threshold_
  QLineEdit* cropEdit_;                  // shows crop_
  // The edits of the working values, hidden; each shows its value below.
  QLineEdit* filledWidthEdit_;
  QLineEdit* zeroRunEdit_;
  QLineEdit* copiesEdit_;
  std::array<QLineEdit*, 5> pageGeometryEdits_;  // Edit4 … Edit8
  std::array<QLabel*, 8> editCaptions_;  // Label2 … Label9: "E1" … "E8", captions of Edit1 … Edit8

  OptionsPanel* options_;  // fit, conversion and invert, applied before the conversion
  PreviewPane* preview_;   // the dots the download would send, and their count

  LiveLink& link_;

  // The window's working values, which the hidden edits show.
  // Width in dots after the white fill; a network download's byte count.
  WorkingNumber filledWidth_;
  // The test page's zero bytes, one more after each copy; a load sets the
  // filled height.
  WorkingNumber zeroRun_;
  // Copies of the test page; a load sets the window's width.
  WorkingNumber copies_;
  // The test page's width units (low, high byte), height (low, high byte)
  // and picture bytes; a load sets the first to the window's height.
  std::array<WorkingNumber, 5> pageGeometry_;
  std::string exportFile_;   // the export file's name
  std::string loadedFile_;   // the file of the picture, none for the built-in one
  WorkingNumber threshold_;  // dot threshold of the NV logo download
  WorkingNumber crop_;       // columns left out at the picture's left
  // Decoded once, then fitted and converted as the options ask; each step
  // is held only when it changes the picture. Shared, never copied: a
  // click hands the picture to its row as it is.
  std::shared_ptr<const Picture> loaded_ = std::make_shared<const Picture>();
  std::shared_ptr<const Picture> fitted_;
  std::shared_ptr<const Picture> prepared_;
  // What Prepare made, until Commit shows it.
  std::shared_ptr<const Picture> nextFitted_;
  std::shared_ptr<const Picture> nextPrepared_;
};

}  // namespace printset
