#pragma once
// The insertion settings dialog "挿入設定". It edits the insertion settings
// it is shown over: every showing starts from them, "更新" stores the
// controls back, "中止" leaves them as they were. Its check boxes keep one
// another consistent (see the toggle handlers); it holds no state between
// showings.
#include "cad/insertionsettings.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class InsertionSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit InsertionSettingsDialog(QWidget* parent = nullptr);

    // Shows the dialog over settings without waiting for it to close (it is
    // modal to the program's windows). settings must stay until it closes.
    void edit(cad::InsertionSettings* settings);

    QGroupBox* optionsGroup = nullptr;
    QCheckBox* useCommandBox = nullptr;   // "コマンドを使用"
    QCheckBox* useLispBox = nullptr;      // "LISP 関数を使用"
    QLabel* lispFileLabel = nullptr;      // "ファイル名"
    QLineEdit* lispFileEdit = nullptr;    // the add-on file
    QCheckBox* function1Box = nullptr;    // "関数１"
    QLineEdit* function1Edit = nullptr;
    QCheckBox* explodeBox = nullptr;      // "分解"
    QCheckBox* purgeBox = nullptr;        // "パージ"
    QCheckBox* function2Box = nullptr;    // "関数２"
    QLineEdit* function2Edit = nullptr;
    QCheckBox* cutLinesBox = nullptr;     // "線分カット"
    QCheckBox* repeatBox = nullptr;       // "挿入繰り返し"
    QPushButton* confirmButton = nullptr; // "更新"
    QPushButton* cancelButton = nullptr;  // "中止"

signals:
    // "更新" stored the controls into the settings.
    void confirmed();

private:
    // The rules, run whenever the box's checked state changes, by the user
    // or by the program; a rule that changes another box runs that box's rule
    // on the spot.
    void onUseCommandToggled();
    void onUseLispToggled();
    void onFunction1Toggled();
    void onFunction2Toggled();
    void applyFunctionRules();
    void store();

    cad::InsertionSettings* m_settings = nullptr;
};
