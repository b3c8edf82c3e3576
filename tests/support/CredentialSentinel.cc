/*
 * Runs the sentinel script's verify step: exit status zero means unchanged, and its output and
 * errors explain why not.
 */
#include "CredentialSentinel.h"

#include "ProcessRun.h"

bool CredentialSentinel::unchanged(std::string& why) {
  ProcessResult run =
      runProcess({"/bin/bash", ORVANE_CREDENTIAL_SENTINEL_SCRIPT, "verify", ORVANE_CREDENTIAL_SENTINEL_DIR}, {});
  why = run.output + run.error;
  return run.exitStatus == 0;
}
