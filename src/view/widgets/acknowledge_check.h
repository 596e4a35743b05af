#pragma once
// A check box whose text wraps: a click on the box or on its text flips it, and so do Space and Enter while it
// has the focus.

#include <QWidget>

class QCheckBox;
class QLabel;

class AcknowledgeCheck : public QWidget {
    Q_OBJECT
public:
    AcknowledgeCheck(const QString& text, QWidget* parent = nullptr);

    bool isChecked() const;
    void setChecked(bool checked);
    QCheckBox* box() const { return m_box; }

signals:
    void toggled(bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* m_box;
    QLabel* m_text;
};
