/*
 * Builds the insertion settings dialog and keeps its check boxes consistent; it reads and saves no
 * settings itself, and its buttons merely accept or reject. Command and LISP exclude each other,
 * as do function 1 and function 2: a handler sets the partner box to the opposite, which runs the
 * partner's handler in turn until a call changes nothing. applyFunctionRules() then matches the
 * enabled controls to the chosen function. The first form created also registers itself in a
 * global pointer, which its destructor clears.
 */
#include "ospreysettingform.h"

#include "platform/appearance.h"

namespace {

QCheckBox* makeCheckBox(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                        bool checked)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    box->setChecked(checked);
    return box;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, const QString& text, QRect geometry)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(geometry);
    // Switches off input method composition for the field, so characters arrive as typed.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    return edit;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // Keeps Return in an edit field from pressing a button, which QDialog would otherwise do for
    // an auto-default one.
    button->setAutoDefault(false);
    return button;
}

void setEnabledAll(std::initializer_list<QWidget*> widgets, bool enabled)
{
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

} // namespace

TOspreySettingForm* OspreySettingForm = nullptr;

TOspreySettingForm::TOspreySettingForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    // The first living form takes the global pointer. A second one made meanwhile works normally
    // but is not reachable through it.
    if (!OspreySettingForm)
        OspreySettingForm = this;
    setObjectName(QStringLiteral("OspreySettingForm"));
    setWindowTitle(QStringLiteral("挿入設定"));
    setFont(platform::designFont(QStringLiteral("Tahoma"), 11));
    setFixedSize(265, 235);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(2, 1, 257, 186);
    QWidget* g = GroupBox1;
    // These initial states have to match the rules by themselves, as no handler is connected yet:
    // LISP and function 2 are ticked, so Edit1, CheckBox3 and CheckBox4 are disabled by hand.
    CheckBox1 = makeCheckBox(g, "CheckBox1", QStringLiteral("コマンドを使用"), {20, 16, 97, 17}, false);
    CheckBox2 = makeCheckBox(g, "CheckBox2", QStringLiteral("LISP 関数を使用"), {20, 39, 97, 17}, true);
    Label1 = new QLabel(QStringLiteral("ファイル名"), g);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(29, 62);
    Edit3 = makeEdit(g, "Edit3", QStringLiteral("KORVEL518.lsp"), {87, 62, 157, 21});
    CheckBox7 = makeCheckBox(g, "CheckBox7", QStringLiteral("関数１"), {29, 85, 52, 17}, false);
    Edit1 = makeEdit(g, "Edit1", QStringLiteral("olv_dxfin_exp"), {87, 85, 157, 21});
    Edit1->setEnabled(false);
    CheckBox3 = makeCheckBox(g, "CheckBox3", QStringLiteral("分解"), {87, 108, 53, 17}, true);
    CheckBox3->setEnabled(false);
    CheckBox4 = makeCheckBox(g, "CheckBox4", QStringLiteral("パージ"), {163, 108, 62, 17}, true);
    CheckBox4->setEnabled(false);
    CheckBox8 = makeCheckBox(g, "CheckBox8", QStringLiteral("関数２"), {29, 133, 52, 17}, true);
    Edit2 = makeEdit(g, "Edit2", QStringLiteral("olv_dxfin_cut"), {87, 131, 157, 21});
    CheckBox5 = makeCheckBox(g, "CheckBox5", QStringLiteral("線分カット"), {87, 155, 70, 17}, true);
    CheckBox6 = makeCheckBox(g, "CheckBox6", QStringLiteral("挿入繰り返し"), {163, 155, 105, 17}, true);

    Button1 = makeButton(this, "Button1", QStringLiteral("更新"), {54, 202, 75, 25});
    Button2 = makeButton(this, "Button2", QStringLiteral("中止"), {143, 202, 75, 25});
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // The rules follow every change of state, by the user or by the program,
    // and a rule that changes another box runs that box's rule on the spot.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { CheckBox2Click(); });
    connect(CheckBox7, &QCheckBox::toggled, this, [this] { CheckBox7Click(); });
    connect(CheckBox8, &QCheckBox::toggled, this, [this] { CheckBox8Click(); });
}

TOspreySettingForm::~TOspreySettingForm()
{
    // A form that did not register must leave the pointer alone, or destroying it would hide the
    // registered form that still exists.
    if (OspreySettingForm == this)
        OspreySettingForm = nullptr;
}

void TOspreySettingForm::CheckBox1Click()
{
    CheckBox2->setChecked(!CheckBox1->isChecked());
    // Disabling comes last on purpose: the setChecked() above can run CheckBox2Click(), whose
    // applyFunctionRules() enables the controls of the chosen function again.
    if (CheckBox1->isChecked())
        setEnabledAll({CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7, CheckBox8, Edit1, Edit2,
                       Edit3, Label1},
                      false);
}

void TOspreySettingForm::CheckBox2Click()
{
    CheckBox1->setChecked(!CheckBox2->isChecked());
    // Brings back the two function boxes and the file field with its label. The remaining controls
    // follow from the chosen function: with CheckBox8 ticked, the call below enables Edit2,
    // CheckBox5 and CheckBox6 and keeps the others disabled.
    if (CheckBox2->isChecked())
        setEnabledAll({CheckBox7, CheckBox8, Label1, Edit3}, true);
    applyFunctionRules();
}

void TOspreySettingForm::CheckBox7Click()
{
    // Unticking CheckBox7 ticks CheckBox8, so one function stays chosen whichever box the user
    // clicks. CheckBox8Click() runs inside this call and sets CheckBox7 to the state it already
    // has, which ends the chain.
    CheckBox8->setChecked(!CheckBox7->isChecked());
    applyFunctionRules();
}

void TOspreySettingForm::CheckBox8Click()
{
    CheckBox7->setChecked(!CheckBox8->isChecked());
    applyFunctionRules();
}

// Only the enabled state changes here, not the ticks, so the options of the function not chosen
// keep their values and come back unchanged when the user switches to it.
void TOspreySettingForm::applyFunctionRules()
{
    if (CheckBox7->isChecked()) {
        setEnabledAll({CheckBox3, CheckBox4, Edit1}, true);
        setEnabledAll({CheckBox5, CheckBox6, Edit2}, false);
    }
    if (CheckBox8->isChecked()) {
        setEnabledAll({CheckBox5, CheckBox6, Edit2}, true);
        setEnabledAll({CheckBox3, CheckBox4, Edit1}, false);
    }
}
