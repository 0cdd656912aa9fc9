#pragma once
// The main window's feature panels, hidden until the service view shows
// them. Each panel is a check box that enables its controls; most send one
// command, four open a window of their own. The controls are those of
// PanelTable(); scripts reach each as Form1.<objectName>.
#include <QButtonGroup>
#include <QWidget>
#include <string>
#include <vector>

#include "actions/action.h"
#include "core/bytes.h"
#include "link/printer_link.h"

class QGridLayout;

namespace printset {

class TForm1;
struct Panel;
struct PanelControl;

inline constexpr const char* kLedNeedsSerialPort =
    "You must select Serial Port for TZ-R23III's LED Display!!";
inline constexpr const char* kLedNeeds2400 = "You must select 2400bps for TZ-R23III's LED Display!!";

// The service view's group boxes carry this property: they hold controls
// but are none a script names.
inline constexpr const char* kPanelGroup = "printsetPanelGroup";

class FeaturePanels : public QWidget {
  Q_OBJECT
 public:
  // Lives in form, hidden, and sends through form's link.
  explicit FeaturePanels(TForm1& form);

  // The windows the panels open; none until they exist.
  void SetSecondaryWindows(QWidget* bmf, QWidget* ledf, QWidget* nvf, QWidget* form2);

  // Runs a row that opens a window as its button does ("led-window").
  void OpenWindow(const std::string& id);

  // Lays the panels out in groups, one for each section, and shows them:
  // the service view. The enable rules stay.
  void ShowServiceView();

  // The open-file dialog of the bitmap load (bbn): its filter, asked through dialogs().
  struct FileDialog {
    std::string Filter;
    int FilterIndex = 0;
  } OpenDialog1;

 private:
  // The controls of PanelTable(), in its order.
  void CreateControls();
  QWidget* Make(const PanelControl& row, QWidget* previous);
  // Puts a panel's lines into grid from row on; with tabs, each control
  // that takes focus follows *tabs in the tab order.
  void LayOut(const Panel& panel, QGridLayout* grid, int& row, QWidget** tabs = nullptr);
  QWidget* Widget(const PanelControl& row) const;
  void WireEnableRules();
  void WireClicks();
  // The values the controls hold for the action's parameters.
  Values Read(const std::string& id) const;
  template <class T>
  T* Control(const char* name) const;

  // Handlers of the buttons that send nothing.
  void lbClick();
  void bbnClick();
  void ShowSecondary(QWidget* window);

  TForm1& form_;
  // Each control with its panel and its description, in PanelTable()'s order.
  struct Made {
    const Panel* panel;
    const PanelControl* row;
    QWidget* widget;
  };
  std::vector<Made> controls_;
  QButtonGroup* radioGroup_ = nullptr;
  QWidget* bmf_ = nullptr;
  QWidget* ledf_ = nullptr;
  QWidget* nvf_ = nullptr;
  QWidget* form2_ = nullptr;
  bool serviceView_ = false;
};

}  // namespace printset
