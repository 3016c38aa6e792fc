/*
 * A modal dialog that copies a caller's settings into its controls and copies them back when the
 * user accepts. edit() keeps the caller's pointer and opens the window; the finished signal then
 * runs store() on acceptance and drops the pointer either way. Two pairs of check boxes, command
 * or LISP and function 1 or function 2, act like radio buttons: a toggle handler sets the partner
 * to the opposite, and the chain ends because Qt emits toggled only on a real change.
 * applyFunctionRules() enables the controls of the chosen function and disables those of the
 * other.
 */
#include "insertionsettingsdialog.h"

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
    // Typed keys go straight into the field, without an input method composing text first.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    return edit;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // A push button in a QDialog is auto-default unless told otherwise; without this line, Return
    // in an edit field would press a button and close the dialog.
    button->setAutoDefault(false);
    return button;
}

void setEnabledAll(std::initializer_list<QWidget*> widgets, bool enabled)
{
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

} // namespace

InsertionSettingsDialog::InsertionSettingsDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("InsertionSettingsDialog"));
    setWindowTitle(QStringLiteral("挿入設定"));
    setFont(platform::designFont(QStringLiteral("Tahoma"), 11));
    setFixedSize(265, 235);
    setModal(true);

    optionsGroup = new QGroupBox(this);
    optionsGroup->setObjectName(QStringLiteral("optionsGroup"));
    optionsGroup->setGeometry(2, 1, 257, 186);
    QWidget* g = optionsGroup;
    // The starting states below must already agree with the rules (LISP and function 2 ticked, the
    // controls of function 1 disabled), because the toggle handlers are connected further down and
    // do not run for them.
    useCommandBox = makeCheckBox(g, "useCommandBox", QStringLiteral("コマンドを使用"), {20, 16, 97, 17}, false);
    useLispBox = makeCheckBox(g, "useLispBox", QStringLiteral("LISP 関数を使用"), {20, 39, 97, 17}, true);
    lispFileLabel = new QLabel(QStringLiteral("ファイル名"), g);
    lispFileLabel->setObjectName(QStringLiteral("lispFileLabel"));
    lispFileLabel->move(29, 62);
    lispFileEdit = makeEdit(g, "lispFileEdit", QStringLiteral("KORVEL518.lsp"), {87, 62, 157, 21});
    function1Box = makeCheckBox(g, "function1Box", QStringLiteral("関数１"), {29, 85, 52, 17}, false);
    function1Edit = makeEdit(g, "function1Edit", QStringLiteral("olv_dxfin_exp"), {87, 85, 157, 21});
    function1Edit->setEnabled(false);
    explodeBox = makeCheckBox(g, "explodeBox", QStringLiteral("分解"), {87, 108, 53, 17}, true);
    explodeBox->setEnabled(false);
    purgeBox = makeCheckBox(g, "purgeBox", QStringLiteral("パージ"), {163, 108, 62, 17}, true);
    purgeBox->setEnabled(false);
    function2Box = makeCheckBox(g, "function2Box", QStringLiteral("関数２"), {29, 133, 52, 17}, true);
    function2Edit = makeEdit(g, "function2Edit", QStringLiteral("olv_dxfin_cut"), {87, 131, 157, 21});
    cutLinesBox = makeCheckBox(g, "cutLinesBox", QStringLiteral("線分カット"), {87, 155, 70, 17}, true);
    repeatBox = makeCheckBox(g, "repeatBox", QStringLiteral("挿入繰り返し"), {163, 155, 105, 17}, true);

    confirmButton = makeButton(this, "confirmButton", QStringLiteral("更新"), {54, 202, 75, 25});
    cancelButton = makeButton(this, "cancelButton", QStringLiteral("中止"), {143, 202, 75, 25});
    connect(confirmButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Closing the window counts as rejection and arrives here too. store() has to run before the
    // pointer is cleared, since it writes through it.
    connect(this, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            store();
        m_settings = nullptr;
    });

    connect(useCommandBox, &QCheckBox::toggled, this, [this] { onUseCommandToggled(); });
    connect(useLispBox, &QCheckBox::toggled, this, [this] { onUseLispToggled(); });
    connect(function1Box, &QCheckBox::toggled, this, [this] { onFunction1Toggled(); });
    connect(function2Box, &QCheckBox::toggled, this, [this] { onFunction2Toggled(); });
}

// The controls are set from the settings in this order, each change running
// its rule, so that the dialog shows what the rules make of the settings.
void InsertionSettingsDialog::edit(cad::InsertionSettings* settings)
{
    m_settings = settings;
    useCommandBox->setChecked(!settings->useLspFlag);
    useLispBox->setChecked(settings->useLspFlag);
    // When the two function flags agree, the second call decides. Both false: unticking function 2
    // ticks function 1, which stays chosen. Both true: ticking function 2 unticks function 1, so
    // function 2 is chosen.
    function1Box->setChecked(settings->useFunc1Flag);
    function2Box->setChecked(settings->useFunc2Flag);
    explodeBox->setChecked(settings->expFlag);
    purgeBox->setChecked(settings->purgeFlag);
    cutLinesBox->setChecked(settings->cutFlag);
    repeatBox->setChecked(settings->repeatFlag);
    function1Edit->setText(settings->funcName1);
    function2Edit->setText(settings->funcName2);
    lispFileEdit->setText(settings->lspName);
    open();
}

// Disabled controls are written as well, so the options of the function that is not chosen are
// kept. Without settings, as when the dialog was not opened through edit(), nothing is written or
// signalled.
void InsertionSettingsDialog::store()
{
    if (!m_settings)
        return;
    m_settings->useLspFlag = useLispBox->isChecked();
    m_settings->useFunc1Flag = function1Box->isChecked();
    m_settings->useFunc2Flag = function2Box->isChecked();
    m_settings->expFlag = explodeBox->isChecked();
    m_settings->purgeFlag = purgeBox->isChecked();
    m_settings->cutFlag = cutLinesBox->isChecked();
    m_settings->repeatFlag = repeatBox->isChecked();
    m_settings->funcName1 = function1Edit->text();
    m_settings->funcName2 = function2Edit->text();
    m_settings->lspName = lispFileEdit->text();
    // Sent after the last field is written, so a listener finds the new values in the settings.
    emit confirmed();
}

void InsertionSettingsDialog::onUseCommandToggled()
{
    useLispBox->setChecked(!useCommandBox->isChecked());
    // This has to follow the line above: unticking the LISP box runs onUseLispToggled(), which
    // ends by enabling the chosen function's controls, and disabling them earlier would be undone.
    if (useCommandBox->isChecked())
        setEnabledAll({explodeBox, purgeBox, cutLinesBox, repeatBox, function1Box, function2Box, function1Edit,
                       function2Edit, lispFileEdit, lispFileLabel},
                      false);
}

void InsertionSettingsDialog::onUseLispToggled()
{
    useCommandBox->setChecked(!useLispBox->isChecked());
    // Enables just what both functions share; the name fields and options depend on the chosen
    // function and are left to applyFunctionRules().
    if (useLispBox->isChecked())
        setEnabledAll({function1Box, function2Box, lispFileLabel, lispFileEdit}, true);
    applyFunctionRules();
}

void InsertionSettingsDialog::onFunction1Toggled()
{
    // Ticking function 1 unticks function 2, whose handler finds function 1 already ticked and
    // stops there. The rules then run twice with the same result.
    function2Box->setChecked(!function1Box->isChecked());
    applyFunctionRules();
}

void InsertionSettingsDialog::onFunction2Toggled()
{
    function1Box->setChecked(!function2Box->isChecked());
    applyFunctionRules();
}

// Changing the enabled state emits no toggled signal, so this starts no further round of rules.
// The function handlers make the two boxes opposite before they call it, which leaves one branch
// to apply.
void InsertionSettingsDialog::applyFunctionRules()
{
    if (function1Box->isChecked()) {
        setEnabledAll({explodeBox, purgeBox, function1Edit}, true);
        setEnabledAll({cutLinesBox, repeatBox, function2Edit}, false);
    }
    if (function2Box->isChecked()) {
        setEnabledAll({cutLinesBox, repeatBox, function2Edit}, true);
        setEnabledAll({explodeBox, purgeBox, function1Edit}, false);
    }
}
