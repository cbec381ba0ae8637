// Records certificates into the register until it is killed, for
// test_register_kill. Usage: register_recorder <register> <first running number> [draft]
// Writes one byte to descriptor 3 when it starts, then each running number
// once its transaction has committed, one a line, so the test knows what the
// register must hold. With "draft" it saves each as the draft of one owner
// instead, as the main window does while the clerk types.
#include <QCoreApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/Error.h"
#include "register/Register.h"
#include "register_certificates.h"

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "draft")) {
        std::fprintf(stderr, "usage: register_recorder <register> <first running number> [draft]\n");
        return 2;
    }
    const bool drafts = argc == 4;
    QCoreApplication app(argc, argv);
    const char tick = '.';
    if (::write(3, &tick, 1) != 1)
        return 2;
    try {
        mervane::CertificateRegister reg(argv[1]);
        for (int run = std::atoi(argv[2]);; ++run) {
            mervane::IssuedCertificate issued = mervane::testing::FullIssued();
            issued.certificate.BookNo = 1;
            issued.certificate.RunNo = run;
            if (drafts)
                reg.saveDraft(mervane::testing::kKillDraftOwner, issued.certificate);
            else
                reg.record(issued);
            const std::string line = std::to_string(run) + "\n";
            if (::write(3, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                return 2;
        }
    } catch (const mervane::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
