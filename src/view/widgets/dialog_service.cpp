/*
 * Routes each modal dialog either to a queued answer or to the root navigator, with one service
 * per dependency registry.
 */
#include "view/widgets/dialog_service.h"

#include "view/navigation/navigator.h"
#include "core/dependency_registry.h"
#include "view/widgets/modal_dialog.h"

DialogService& DialogService::instance() {
    DependencyRegistry* registry = DependencyRegistry::current();
    // Without a registry, a single function-local static service is returned, so callers always
    // get a usable reference.
    if (!registry) {
        static DialogService detached;
        return detached;
    }
    if (DialogService* service = registry->find<DialogService>())
        return *service;
    return registry->put(std::make_unique<DialogService>(), true);
}

QCoro::Task<QVariant> DialogService::show(ModalDialog* dialog) {
    // The name is recorded before either path is taken, so opened() lists dialogs answered from
    // the queue and dialogs really shown alike. Queued answers are used first in, first out.
    m_opened.append(dialog->objectName());
    if (!m_answers.isEmpty()) {
        delete dialog;
        co_return m_answers.dequeue();
    }
    Navigator* navigator = appNavigatorKey.navigator();
    if (!navigator) {
        delete dialog;
        co_return QVariant();
    }
    co_return co_await navigator->showDialog(dialog);
}
