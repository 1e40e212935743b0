#include "platform/qt_event_wait.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace rovozo {

void QtEventWait::waitUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtEventWait::processPending() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace rovozo
