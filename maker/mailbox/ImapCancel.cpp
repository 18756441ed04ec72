/*
 * Runs the held callback under one mutex, so release() waits out a running one; the callback must
 * not call cancel(), hold() or release() itself.
 */
#include "maker/mailbox/ImapCancel.h"

#include <utility>

void ImapCancel::cancel() {
    const std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_end)
        m_end();
}

void ImapCancel::hold(std::function<void()> end) {
    const std::lock_guard lock(m_mutex);
    m_end = std::move(end);
    if (m_cancelled && m_end)
        m_end();
}

void ImapCancel::release() {
    const std::lock_guard lock(m_mutex);
    m_end = nullptr;
}
