#pragma once
// The main window's feature panels: wired, never shown. Each panel is a
// check box that enables its controls; most send one command, four open
// a window of their own. Scripts reach every control as Form1.<name>, so
// the names below are the controls' objectNames and stay as they are.
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "actions/action.h"
#include "core/bytes.h"
#include "link/printer_link.h"

namespace printset {

class TComboBox;
class TForm1;
class TUpDown;

inline constexpr const char* kTbNeedsSerialPort = kNeedsSerialOrNetwork;
inline constexpr const char* kLedNeedsSerialPort =
    "You must select Serial Port for TZ-R23III's LED Display!!";
inline constexpr const char* kLedNeeds2400 = "You must select 2400bps for TZ-R23III's LED Display!!";

// The service view's group boxes carry this property: they hold controls
// but are none a script names.
inline constexpr const char* kPanelGroup = "printsetPanelGroup";

// The controls the service view shows, in their tab order.
std::vector<std::string> ServiceViewControls();

class FeaturePanels : public QWidget {
  Q_OBJECT
 public:
  // Lives in form, hidden, and sends through form's link.
  explicit FeaturePanels(TForm1& form);

  // The windows the panels open; none until they exist.
  void SetSecondaryWindows(QWidget* bmf, QWidget* ledf, QWidget* nvf, QWidget* form2);

  // Runs a row that opens a window as its button does ("led-window").
  void OpenWindow(const std::string& id);

  // Lays every panel out in groups and shows them: the service view. The
  // enable rules stay.
  void ShowServiceView();
  bool InServiceView() const { return serviceView_; }

  // The open-file dialog of the bitmap load (bbn): its filter, asked through dialogs().
  struct FileDialog {
    std::string Filter;
    int FilterIndex = 0;
  } OpenDialog1;

 private:
  // Each control's objectName is its design name (szt, ph, st, cbs, …), by
  // which scripts reach it as Form1.<name>.
  // H parameter panel (dot-matrix printers).
  QCheckBox* hPanelBox_;       // enables the panel
  QPushButton* printHButton_;  // prints the H parameter
  QPushButton* setTButton_;    // sets the parameter T from tDigitList_
  TComboBox* tDigitList_;      // T, one hex digit 0 … F
  QLineEdit* mEdit_;           // m, shown only, follows mSpinner_
  TUpDown* mSpinner_;          // spinner of mEdit_, 0 … 30
  QLabel* tRangeNote_;         // range note of T
  QLabel* mRangeNote_;         // range note of m
  QLabel* decimalNote_;        // "decimal" note
  // Code page panel.
  QCheckBox* codePagePanelBox_;       // enables the panel
  QPushButton* printCodePageButton_;  // prints the default code page
  QPushButton* setCodePageButton_;    // sets the default code page t from codePageEdit_
  QLineEdit* codePageEdit_;           // t, a number; also the mechanism test's mode
  // Black-mark panel.
  QCheckBox* blackMarkPanelBox_;        // enables blackMarkWindowButton_
  QPushButton* blackMarkWindowButton_;  // opens the black-mark window
  // Serial baud panel.
  QCheckBox* serialBaudPanelBox_;  // enables the panel and selects COM3 at 9600
  QPushButton* serialBaudButton_;  // sets the printer's serial rate to serialBaudList_'s choice
  TComboBox* serialBaudList_;      // the rate choices, "0:4800bps" … "6:2400bps"
  QLabel* serialModelsNote_;       // the models it applies to, first line
  QLabel* serialModelsNote2_;      // the models it applies to, second line
  // LED display panel.
  QCheckBox* ledPanelBox_;        // enables ledWindowButton_ and selects COM1 at 2400
  QPushButton* ledWindowButton_;  // opens the LED display window
  // NV logo panel.
  QCheckBox* nvLogoPanelBox_;        // enables the panel
  QPushButton* nvLogoWindowButton_;  // opens the NV logo window
  QPushButton* nvLogoPrintButton_;   // prints the stored NV logo
  QPushButton* loadBitmapButton_;    // loads a bitmap into bitmapImage_ and checks its size
  QLabel* bitmapImage_;              // the loaded bitmap
  // Beeper prompt panel.
  QCheckBox* beeperPanelBox_;  // enables the panel
  QPushButton* beeperButton_;  // sends the beeper prompt
  QLabel* beepCountLabel_;     // "count" caption
  QLineEdit* beepCountEdit_;   // beep count, follows beepCountSpinner_
  TUpDown* beepCountSpinner_;  // spinner of beepCountEdit_, 0 … 10
  QLabel* beepTimeLabel_;      // "time" caption
  QLineEdit* beepTimeEdit_;    // beep time, follows beepTimeSpinner_
  TUpDown* beepTimeSpinner_;   // spinner of beepTimeEdit_, 0 … 10
  TComboBox* beeperFormList_;  // the two command forms, shown only
  // Choice panels: a check box, a button that sends the box's choice.
  QCheckBox* densityPanelBox_;    // density panel (dot-matrix)
  QPushButton* densityButton_;    // sends the density of densityList_
  TComboBox* densityList_;        // Light, Normal, Dark
  QCheckBox* lineFeedPanelBox_;   // automatic line feed panel (dot-matrix)
  QPushButton* lineFeedButton_;   // sends lineFeedList_'s choice
  TComboBox* lineFeedList_;       // on, off
  QCheckBox* buzzerPanelBox_;     // buzzer panel (dot-matrix)
  QPushButton* buzzerButton_;     // sends buzzerList_'s choice
  TComboBox* buzzerList_;         // on, off
  QCheckBox* reprintPanelBox_;    // reprint panel
  QPushButton* reprintButton_;    // sends reprintList_'s choice
  TComboBox* reprintList_;        // on, off
  QCheckBox* emulationPanelBox_;  // emulation mode panel
  QPushButton* emulationButton_;  // sends emulationList_'s choice
  TComboBox* emulationList_;      // the two command sets
  QCheckBox* smallFontPanelBox_;  // small font panel
  QPushButton* smallFontButton_;  // sends smallFontList_'s choice
  TComboBox* smallFontList_;      // small font on, off
  // Status check panel.
  QCheckBox* statusPanelBox_;        // enables statusWindowButton_
  QPushButton* statusWindowButton_;  // opens the serial status window
  // Print test group; always enabled.
  QPushButton* printTestButton_;  // prints testLinesEdit_ test lines of the chosen length
  QLineEdit* testLinesEdit_;      // line count
  QRadioButton* width40Radio_;    // 40 characters a line
  QRadioButton* width42Radio_;    // 42 characters a line
  QRadioButton* width36Radio_;    // 36 characters a line
  QPushButton* drawerButton_;     // opens the cash drawer
  QPushButton* cutButton_;        // cuts the paper
  QPushButton* exitButton_;       // closes the main window, as Close does
  // Mechanism test group (dot-matrix printers); always enabled.
  QPushButton* mechanismTestButton_;      // runs the test with the options below
  QCheckBox* upsideDownBox_;              // upside down
  QCheckBox* lineFeedBox_;                // line feed
  QCheckBox* ownRangeBox_;                // own range firstRowEdit_ … lastRowEdit_
  QCheckBox* unidirectionalBox_;          // unidirectional
  QCheckBox* alignBox_;                   // align
  QLabel* firstRowLabel_;                 // "start" caption
  QLineEdit* firstRowEdit_;               // first character of the range
  QLabel* lastRowLabel_;                  // "end" caption
  QLineEdit* lastRowEdit_;                // last character of the range
  QPushButton* autoDisconnectOffButton_;  // turns the printer's auto disconnect mode off
  // Readings of any port.
  QPushButton* statusButton_;    // asks the printer's status and shows every condition
  QPushButton* identifyButton_;  // asks which printer it is
  // Controls no handler reads; kept because scripts may name them.
  QLabel* unusedContentLabel_;
  QLabel* unusedLabel3_;
  QLabel* unusedRepeatLabel_;
  QLabel* authorLabel_;
  QLabel* unusedImage_;
  QLineEdit* unusedCountEdit_;
  QCheckBox* unusedAdditionalBox_;
  QLineEdit* unusedAddressEdit_;
  QLineEdit* unusedEdit5_;
  QLineEdit* unusedEdit6_;
  QLineEdit* unusedEdit7_;
  QPushButton* unusedButton4_;

  // A panel whose button sends the choice in its box (feature_panels.cpp).
  struct ChoicePanel;
  static const ChoicePanel kChoicePanels[6];

  void CreateControls();
  void WireEnableRules();

  void WireActions();
  void Run(const char* id, const std::function<Values()>& read);

  // Handlers of the buttons that send nothing.
  void lbClick();
  void bbnClick();
  void ShowSecondary(QWidget* window);

  TForm1& form_;
  QButtonGroup* radioGroup_;
  QWidget* bmf_ = nullptr;
  QWidget* ledf_ = nullptr;
  QWidget* nvf_ = nullptr;
  QWidget* form2_ = nullptr;
  bool serviceView_ = false;
};

}  // namespace printset
