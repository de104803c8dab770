import { aboutLinks, appVersion } from '../../../core/buildConfig';
import { platformService } from '../../../core/platformService';
import { SettingsSection, StatusLine } from '../rows';
import { failureText } from '../../updater/useUpdateBanner';
import { useStatusMessage } from '../useStatusMessage';

const links: [label: string, key: keyof typeof aboutLinks][] = [
  ['Contact Support', 'contactSupport'],
  ['Email Support', 'emailSupport'],
  ['Privacy Policy', 'privacy'],
  ['Terms of Service', 'terms'],
];

const button = 'rounded-lg bg-zinc-100 px-3 py-1.5 text-xs text-zinc-600 hover:bg-zinc-200 dark:bg-zinc-800 dark:text-zinc-400 dark:hover:bg-zinc-700';

export function AboutSection() {
  const [message, show] = useStatusMessage();
  const open = (label: string, url: string) => {
    platformService.openUrl(url).catch((failure: unknown) => show(`Could not open ${label}: ${failureText(failure)}`, 4000, 'error'));
  };
  return (
    <SettingsSection title="About">
      <div className="rounded-xl border border-zinc-200 p-4 dark:border-zinc-800">
        <div className="flex items-center gap-3">
          <img src="/app-icon.png" alt="Driftwell" className="h-12 w-12 rounded-xl" />
          <div>
            <p className="text-sm font-bold">Driftwell Desktop</p>
            <p className="text-xs text-zinc-400">v{appVersion}</p>
          </div>
        </div>
        <div className="mt-3 flex flex-wrap gap-2">
          {links.map(([label, key]) => (
            <button key={key} type="button" onClick={() => open(label, aboutLinks[key])} className={button}>
              {label}
            </button>
          ))}
        </div>
        <p className="mt-3 text-[10px] text-zinc-400">
          Made with care. Driftwell is an independent reader and is not affiliated with 4chan.
        </p>
      </div>
      <StatusLine message={message} />
    </SettingsSection>
  );
}
