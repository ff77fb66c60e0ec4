#pragma once

#include <filesystem>

#include "server/config/server_config.h"

namespace zv::server::test {

// Writes a fresh self-signed certificate for 127.0.0.1 (P-256, valid for an hour) and its key as
// PEM files into `folder`, and answers them as the service's TLS files.
TlsFiles writeSelfSignedCertificate(const std::filesystem::path& folder);

}  // namespace zv::server::test
