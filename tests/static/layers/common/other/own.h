// Downward and beside: allowed.
