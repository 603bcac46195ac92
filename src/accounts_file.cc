// (placeholder: filled in by the accounts work)
