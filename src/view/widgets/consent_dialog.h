#pragma once
// The data-collection consent dialog: what is collected and why, links to the privacy policy and the terms,
// and a checkbox that must be ticked before "Agree & Continue" can be pressed. Agreeing stores
// "vpn_data_consent_given" = true and closes with true; "Decline" closes with false. A click beside it does
// not close it. The checkbox starts unticked every time the dialog is built.

#include "view/widgets/modal_dialog.h"

class FilledButton;
class PreferenceStore;
class QCheckBox;
class QScrollArea;
class UrlLauncher;

class ConsentDialog : public ModalDialog {
    Q_OBJECT
public:
    /// The legal addresses are taken now, when the dialog is built.
    ConsentDialog(PreferenceStore& preferences, UrlLauncher& links, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildBody();
    void openLink(const QString& which);
    void updateAgreeButton();
    void agree();

    PreferenceStore& m_preferences;
    UrlLauncher& m_links;
    QString m_privacyUrl;
    QString m_termsUrl;
    QScrollArea* m_scroll = nullptr;
    QCheckBox* m_checkBox = nullptr;
    FilledButton* m_agree = nullptr;
};
