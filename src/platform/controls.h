#pragma once
// Small controls with the behaviour the program's windows are designed
// around: a panel with a raised or flat frame, a filled shape, a button that
// reports every press and release, a status line, and a drop-down list that
// announces its opening.
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QToolButton>

namespace platform {

// A panel whose outer frame is raised (the normal look) or flat.
class BevelPanel : public QFrame {
    Q_OBJECT
public:
    enum class Bevel { None, Raised };
    explicit BevelPanel(QWidget* parent = nullptr);

    Bevel bevelOuter() const { return m_bevel; }
    void setBevelOuter(Bevel bevel);

private:
    Bevel m_bevel = Bevel::Raised;
};

// A rectangle filled with a brush colour and outlined with a pen colour.
class ShapeBox : public QWidget {
    Q_OBJECT
public:
    explicit ShapeBox(QWidget* parent = nullptr);

    QColor brushColor() const { return m_brush; }
    void setBrushColor(const QColor& color);
    QColor penColor() const { return m_pen; }
    void setPenColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_brush = Qt::white;
    QColor m_pen = Qt::black;
};

// A flat button that reports the press and the release of any mouse button,
// and nothing when the pointer merely leaves it while held.
class SpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit SpeedButton(QWidget* parent = nullptr);

signals:
    void mouseDown(Qt::MouseButton button);
    void mouseUp(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A read-only status line that shows the beginning of a text too long for
// it, as the platform's edit control does (QLineEdit scrolls to the end).
class StatusLine : public QLineEdit {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);
};

// A drop-down list that emits dropDown() just before its list opens and
// dropped() once it shows, so the list can be widened or moved. The list
// opens below the box and shows maxVisibleItems() rows, whatever the style.
class DropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownComboBox(QWidget* parent = nullptr);

    // Sets the pixel width the opened list gets (never below the box's own).
    void setDroppedWidth(int width);
    int droppedWidth() const { return m_droppedWidth; }

    // The window of the opened list (a top-level popup).
    QWidget* listWindow() const;

    void showPopup() override;

signals:
    void dropDown();
    void dropped();

private:
    int m_droppedWidth = 0;
};

// Sets window's title to text as it stands: Qt reads "[*]" in a title as the
// place of its modified mark, so a file name holding it is escaped.
void setPlainWindowTitle(QWidget* window, const QString& text);

} // namespace platform
