// A delivery module as one without a build identity looks: the entry point alone. The program
// must refuse it before calling anything in it.
#include <QtGlobal>

#include <cstdlib>

extern "C" Q_DECL_EXPORT bool sampleRequestSendMail() {
    std::abort();
}
