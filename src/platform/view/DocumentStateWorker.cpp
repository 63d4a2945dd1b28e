#include "platform/view/DocumentStateWorker.h"

DocumentStateWorker::DocumentStateWorker(QObject* parent) : QObject(parent) {
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(30000);
}

DocumentStateWorker::~DocumentStateWorker() {
    m_pool.clear();
    m_pool.waitForDone();
}
