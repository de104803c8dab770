import { useBoardStore } from '../../../data/thread';
import { imageboardSources } from '../../../data/api';
import { SettingsSection } from '../rows';
import type { SettingsState } from '../../../core/settings/settingsStore';

function CheckGlyph() {
  return (
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden className="h-5 w-5 text-[var(--accent-text)]">
      <path d="M5 12.5l4.5 4.5L19 7.5" />
    </svg>
  );
}

/** Shown only while NSFW content is on: the other sources need it. */
export function SourceSection({ s }: { s: SettingsState }) {
  const choose = (id: string) => {
    if (id === s.selectedSource) return;
    s.setSelectedSource(id);
    void useBoardStore.getState().fetchBoards(true, s.showNsfw, id);
  };
  return (
    <SettingsSection title="Source">
      <div className="flex flex-col gap-1">
        {imageboardSources.map((source) => {
          const selected = source.id === s.selectedSource;
          return (
            <button
              key={source.id}
              type="button"
              aria-pressed={selected}
              onClick={() => choose(source.id)}
              className={`flex w-full items-center justify-between rounded-xl border px-4 py-3 text-left ${
                selected
                  ? 'border-[var(--accent)] bg-[color-mix(in_oklab,var(--accent)_5%,transparent)]'
                  : 'border-zinc-200 hover:border-zinc-400 dark:border-zinc-800 dark:hover:border-zinc-600'
              }`}
            >
              <span>
                <span className="flex items-center gap-2">
                  <span className="text-sm font-medium">{source.name}</span>
                  {source.features.posting ? null : (
                    <span className="rounded bg-orange-500/10 px-1.5 text-[10px] font-medium text-orange-500">Read Only</span>
                  )}
                </span>
                <span className="mt-0.5 block text-xs text-zinc-500">{source.description}</span>
              </span>
              {selected ? <CheckGlyph /> : null}
            </button>
          );
        })}
      </div>
      <p className="text-xs text-zinc-500">Non-default sources require NSFW mode and are read-only.</p>
    </SettingsSection>
  );
}
