#pragma once
// The insertion settings dialog "挿入設定": whether the insertion items use a
// command or a LISP function, which of two functions, their names and
// options, and the LISP file to load. Its check boxes keep one another
// consistent (see the Click handlers); it holds no state between uses.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TOspreySettingForm : public QDialog {
    Q_OBJECT
public:
    explicit TOspreySettingForm(QWidget* parent = nullptr);
    ~TOspreySettingForm() override;

    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // "コマンドを使用"
    QCheckBox* CheckBox2 = nullptr;  // "LISP 関数を使用"
    QLabel* Label1 = nullptr;        // "ファイル名"
    QLineEdit* Edit3 = nullptr;      // LISP file
    QCheckBox* CheckBox7 = nullptr;  // "関数１"
    QLineEdit* Edit1 = nullptr;      // function 1
    QCheckBox* CheckBox3 = nullptr;  // "分解"
    QCheckBox* CheckBox4 = nullptr;  // "パージ"
    QCheckBox* CheckBox8 = nullptr;  // "関数２"
    QLineEdit* Edit2 = nullptr;      // function 2
    QCheckBox* CheckBox5 = nullptr;  // "線分カット"
    QCheckBox* CheckBox6 = nullptr;  // "挿入繰り返し"
    QPushButton* Button1 = nullptr;  // "更新"
    QPushButton* Button2 = nullptr;  // "中止"

    // The rules, run whenever the box's checked state changes.
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox7Click();
    void CheckBox8Click();

private:
    void applyFunctionRules();
};

// The one settings dialog of the program (null before it is made and after it is gone).
extern TOspreySettingForm* OspreySettingForm;
