#pragma once
// A picture control: holds one picture (a QImage) and shows it stretched over
// its whole area. It carries a Hint text (the name of what it shows) and
// reports pointer moves and double-clicks with itself as the sender.
#include <QImage>
#include <QString>
#include <QWidget>

namespace platform {

class ImageBox : public QWidget {
    Q_OBJECT
public:
    explicit ImageBox(QWidget* parent = nullptr);

    // The picture shown. Draw into picture() and call update(), or hand a
    // new one to setPicture(). A fresh box holds a black picture of its size.
    QImage& picture() { return m_picture; }
    const QImage& picture() const { return m_picture; }
    void setPicture(const QImage& picture);

    // A new picture of the box's own size, filled with one colour.
    void fill(const QColor& color);

    QString hint() const { return m_hint; }
    void setHint(const QString& hint) { m_hint = hint; }

signals:
    void mouseMoved(platform::ImageBox* sender, Qt::KeyboardModifiers modifiers, int x, int y);
    void doubleClicked(platform::ImageBox* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
    QString m_hint;
};

} // namespace platform
