namespace orvik
{

UpgraderState& UpgraderState::current() noexcept
{
    static UpgraderState state;
    return state;
}

// The registry's name for which tables answer.
int& g_forTargetDeviceQ = UpgraderState::current().forTargetDevice;

} // namespace orvik
