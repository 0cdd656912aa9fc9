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

  // H parameter panel (dot-matrix printers).
  QCheckBox* szt;    // enables the panel
  QPushButton* ph;   // prints the H parameter
  QPushButton* st;   // sets the parameter T from cbs
  TComboBox* cbs;    // T, one hex digit 0 … F
  QLineEdit* cs;     // m, shown only, follows UpDown3
  TUpDown* UpDown3;  // spinner of cs, 0 … 30
  QLabel* Label5;    // range note of T
  QLabel* Label9;    // range note of m
  QLabel* Label11;   // "decimal" note
  // Code page panel.
  QCheckBox* szt0;   // enables the panel
  QPushButton* pt;   // prints the default code page
  QPushButton* st0;  // sets the default code page t from cst
  QLineEdit* cst;    // t, a number; also the mechanism test's mode
  // Black-mark panel.
  QCheckBox* dcb;   // enables db
  QPushButton* db;  // opens the black-mark window
  // Serial baud panel.
  QCheckBox* tcb;   // enables the panel and selects COM3 at 9600
  QPushButton* tb;  // sets the printer's serial rate to tc's choice
  TComboBox* tc;    // the rate choices, "0:4800bps" … "6:2400bps"
  QLabel* Label14;  // the models it applies to, first line
  QLabel* Label15;  // the models it applies to, second line
  // LED display panel.
  QCheckBox* lcb;   // enables lb and selects COM1 at 2400
  QPushButton* lb;  // opens the LED display window
  // NV logo panel.
  QCheckBox* nvcb;   // enables the panel
  QPushButton* nvd;  // opens the NV logo window
  QPushButton* nvp;  // prints the stored NV logo
  QPushButton* bbn;  // loads a bitmap into Image1 and checks its size
  QLabel* Image1;    // the loaded bitmap
  // Beeper prompt panel.
  QCheckBox* bpck;       // enables the panel
  QPushButton* bpb;      // sends the beeper prompt
  QLabel* Label12;       // "count" caption
  QLineEdit* bpe1;       // beep count, follows UpDown1
  TUpDown* UpDown1;      // spinner of bpe1, 0 … 10
  QLabel* Label13;       // "time" caption
  QLineEdit* bpe2;       // beep time, follows UpDown2
  TUpDown* UpDown2;      // spinner of bpe2, 0 … 10
  TComboBox* ComboBox1;  // the two command forms, shown only
  // Choice panels: a check box, a button that sends the box's choice.
  QCheckBox* CheckBox1;  // density panel (dot-matrix)
  QPushButton* sdb;      // sends the density of dc
  TComboBox* dc;         // Light, Normal, Dark
  QCheckBox* CheckBox2;  // automatic line feed panel (dot-matrix)
  QPushButton* crb;      // sends crc's choice
  TComboBox* crc;        // on, off
  QCheckBox* CheckBox5;  // buzzer panel (dot-matrix)
  QPushButton* bb;       // sends bc's choice
  TComboBox* bc;         // on, off
  QCheckBox* CheckBox3;  // reprint panel
  QPushButton* cdb;      // sends cdc's choice
  TComboBox* cdc;        // on, off
  QCheckBox* CheckBox4;  // emulation mode panel
  QPushButton* msb;      // sends msc's choice
  TComboBox* msc;        // the two command sets
  QCheckBox* CheckBox6;  // small font panel
  QPushButton* fontb;    // sends fontc's choice
  TComboBox* fontc;      // small font on, off
  // Status check panel.
  QCheckBox* CheckBox7;  // enables Button3
  QPushButton* Button3;  // opens the serial status window
  // Print test group; always enabled.
  QPushButton* Button1;        // prints Edit1 test lines of the chosen length
  QLineEdit* Edit1;            // line count
  QRadioButton* RadioButton1;  // 40 characters a line
  QRadioButton* RadioButton2;  // 42 characters a line
  QRadioButton* RadioButton3;  // 36 characters a line
  QPushButton* Open;           // opens the cash drawer
  QPushButton* cut;            // cuts the paper
  QPushButton* QButton;        // closes the main window, as Close does
  // Mechanism test group (dot-matrix printers); always enabled.
  QPushButton* Button2;  // runs the test with the options below
  QCheckBox* dck;        // upside down
  QCheckBox* Lfck;       // line feed
  QCheckBox* zxck;       // own range Edit2 … Edit3
  QCheckBox* bick;       // unidirectional
  QCheckBox* dqck;       // align
  QLabel* Label7;        // "start" caption
  QLineEdit* Edit2;      // first character of the range
  QLabel* Label8;        // "end" caption
  QLineEdit* Edit3;      // last character of the range
  QPushButton* Button5;  // turns the printer's auto disconnect mode off
  // Controls no handler reads; kept because scripts may name them.
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label6;
  QLabel* Label10;
  QLabel* Image2;
  QLineEdit* cs0;
  QCheckBox* ad;
  QLineEdit* Edit4;
  QLineEdit* Edit5;
  QLineEdit* Edit6;
  QLineEdit* Edit7;
  QPushButton* Button4;

  // The open-file dialog of bbn: its filter, asked through dialogs().
  struct FileDialog {
    std::string Filter;
    int FilterIndex = 0;
  } OpenDialog1;

 private:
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
