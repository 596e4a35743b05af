#pragma once
// A tinted box with an icon at its top left and a text, for warnings (danger colour) and explanations (accent
// colour); an optional bold heading sits beside the icon. Painted from the theme each time.

#include <QWidget>

class QLabel;

class NoticeBox : public QWidget {
    Q_OBJECT
public:
    enum class Tone { warning, information };
    NoticeBox(Tone tone, const QString& heading, const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    QLabel* textLabel() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyIcon();

    Tone m_tone;
    QLabel* m_icon;
    QLabel* m_text;
};
