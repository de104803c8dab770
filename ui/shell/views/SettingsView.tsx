export default function SettingsView() {
  return <h1 data-testid="settings-view" className="text-xl">Settings</h1>;
}
