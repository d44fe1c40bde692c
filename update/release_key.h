// The public half of the release key: a manifest counts only when it is
// signed with the matching private key. This is a development key made with
// `veltrax-release keygen`; the release key replaces it (see
// update/README.md). The private key never enters the tree.
#pragma once

namespace vx::update {

// Base64 of the 32 raw bytes of the Ed25519 public key.
constexpr const char kReleasePublicKeyBase64[] = "fC/ARFWzrNLv2yog5MQeHBmYNnqi/akqBLhYAs/ru94=";

}  // namespace vx::update
