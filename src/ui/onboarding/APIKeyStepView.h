#pragma once

#include "ScheduledRefresh.h"

#include "ai/APIProvider.h"
#include "platform/Subscription.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>
#include <vector>

class AppTextField;
class CardView;
class CheckButton;
class NoticeBanner;
class OnboardingCoordinator;
class QComboBox;
class QLabel;
class QPushButton;
class Toast;
class SymbolLabel;

// The AI provider step: the provider selected in the settings, explained,
// with its check: a key's format for OpenAI and OpenRouter, the on-device
// model or the local server for the others, and LM Studio's model picker.
// A passed check shows a toast and moves on 1.5 s later, as long as the flow
// is still on this step then and the keyring has not refused the key: what it
// refused stays shown here until dismissed or saved. Everything but the toast
// lives in the coordinator and the provider settings. Return in the key field
// runs the check, as the check button does.
class APIKeyStepView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds advanceDelay{1500};

    // The toast is shown over `toastHost`'s bottom edge.
    APIKeyStepView(OnboardingCoordinator& coordinator, QWidget* toastHost, QWidget* parent = nullptr);
    ~APIKeyStepView() override;

    QString title() const;
    QString descriptionText() const;
    // The status row's message; empty for the cloud providers, which have none.
    QString statusMessage() const;
    QString statusSymbol() const;
    std::optional<APIProvider> alternative() const { return m_alternative; }
    QPushButton* alternativeButton() const { return m_alternativeButton; }
    CheckButton* checkButton() const;
    AppTextField* keyField() const { return m_keyField; }
    QComboBox* modelPicker() const { return m_modelPicker; }
    CardView* infoCard() const { return m_card; }
    NoticeBanner* keychainFailures() const { return m_keychainFailures; }
    QPushButton* linkButton() const { return m_link; }
    bool showsValidatedLine() const;
    Toast* toast() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildLocalControls();
    QWidget* buildCloudControls();
    void refresh();
    void refreshModelPicker();
    void check();
    void checkPassed();

    OnboardingCoordinator& m_coordinator;
    std::optional<APIProvider> m_shownProvider;
    std::optional<APIProvider> m_alternative;
    SymbolLabel* m_headerSymbol = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    QPushButton* m_alternativeButton = nullptr;
    QWidget* m_localControls = nullptr;
    QWidget* m_statusSpinner = nullptr;
    SymbolLabel* m_statusSymbol = nullptr;
    QLabel* m_statusMessage = nullptr;
    CheckButton* m_localCheck = nullptr;
    QWidget* m_modelRow = nullptr;
    QComboBox* m_modelPicker = nullptr;
    QLabel* m_modelCaption = nullptr;
    QWidget* m_cloudControls = nullptr;
    AppTextField* m_keyField = nullptr;
    CheckButton* m_cloudCheck = nullptr;
    NoticeBanner* m_keychainFailures = nullptr;
    CardView* m_card = nullptr;
    QPushButton* m_link = nullptr;
    QWidget* m_validatedLine = nullptr;
    QLabel* m_validatedText = nullptr;
    QPointer<Toast> m_toast;
    ScheduledRefresh m_refresh;
    std::vector<Subscription> m_subscriptions;
};
