import { useState } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useFiltersStore } from '../../../data/filters';
import { buttonStyles } from '../rows';
import { formatDateTime } from '../settingsTexts';
import { fieldClass } from './fieldStyles';
import { countText } from '../../../core/countText';

const small = 'rounded-lg px-2 py-1 text-[10px]';

export function FilterProfiles() {
  const { profiles, activeProfileId } = useFiltersStore(useShallow((s) => ({ profiles: s.profiles, activeProfileId: s.activeProfileId })));
  const store = useFiltersStore.getState;
  const [name, setName] = useState('');
  const save = () => {
    store().createProfileFromCurrent(name);
    setName('');
  };
  return (
    <div className="rounded-xl border border-zinc-200 p-3 dark:border-zinc-800">
      <div className="flex items-center justify-between">
        <h4 className="text-xs font-semibold uppercase text-zinc-400">Filter Profiles</h4>
        <span className="text-[10px] text-zinc-400">{profiles.length} saved</span>
      </div>
      <div className="mt-2 flex gap-2">
        <input value={name} onChange={(e) => setName(e.target.value)} placeholder="Profile name..." aria-label="Profile name" className={`${fieldClass} min-w-[180px] flex-1`} />
        <button type="button" onClick={save} className={buttonStyles.accent}>
          Save Current
        </button>
      </div>
      <div className="mt-2 flex flex-col gap-2">
        {profiles.length === 0 ? (
          <p className="text-xs text-zinc-400">Save your current rule set as a profile to switch fast between boards/modes.</p>
        ) : (
          profiles.map((p) => (
            <div key={p.id} className="flex items-center gap-2" data-filter-profile={p.id}>
              <div className="min-w-0 flex-1">
                <p className="flex items-center gap-2 text-xs">
                  <span className="truncate">{p.name}</span>
                  {p.id === activeProfileId ? (
                    <span className="rounded-full bg-[color-mix(in_oklab,var(--accent)_15%,transparent)] px-1.5 text-[10px] text-[var(--accent-text)]">Active</span>
                  ) : null}
                </p>
                <p className="text-[10px] text-zinc-400">
                  {countText(p.filters.length, 'rule')} · updated {formatDateTime(p.updatedAt)}
                </p>
              </div>
              <button type="button" onClick={() => store().loadProfile(p.id)} className={`${small} bg-zinc-100 text-zinc-600 hover:bg-zinc-200 dark:bg-zinc-800 dark:text-zinc-300`}>
                Load
              </button>
              <button
                type="button"
                title="Overwrite this profile with current filters"
                onClick={() => store().overwriteProfileFromCurrent(p.id)}
                className={`${small} bg-zinc-100 text-zinc-600 hover:bg-zinc-200 dark:bg-zinc-800 dark:text-zinc-300`}
              >
                Update
              </button>
              <button type="button" onClick={() => store().deleteProfile(p.id)} className={`${small} bg-red-500/10 text-red-500 hover:bg-red-500/20`}>
                Delete
              </button>
            </div>
          ))
        )}
      </div>
    </div>
  );
}
