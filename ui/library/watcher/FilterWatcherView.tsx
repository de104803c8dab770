// The saved-search page: the form that adds a search with its boards, the
// matches (newest first) and the searches (oldest first). The searches, the
// matches and the scan live in filterWatcherStore; the page holds only its
// form and its tab.
import { useMemo, useState } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { EmptyState } from '../../core/controls/EmptyState';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { useBoardStore, formatRelativeTime } from '../../data/thread';
import { CrossGlyph } from '../lists/glyphs';
import { seconds } from '../lists/threadPath';
import { loadPatternEngine, MAX_PATTERN_BOARDS, patternRefusal, useFilterWatcherStore, usePatternEngine } from '../../data/filters';
import { SearchNameField } from './SearchNameField';
import { WatcherMatchRow } from './WatcherMatchRow';
import { countText } from '../../core/countText';

const OFFERED_BOARDS = 40;

const notificationsOffered = () => typeof Notification !== 'undefined';
const notificationsGranted = () => notificationsOffered() && Notification.permission === 'granted';

export function FilterWatcherView() {
  const store = useFilterWatcherStore(
    useShallow((s) => ({
      patterns: s.patterns,
      matches: s.matches,
      lastScanAt: s.lastScanAt,
      scanning: s.scanning,
      overran: s.overranPatternIds,
    })),
  );
  const actions = useFilterWatcherStore.getState();
  const boards = useBoardStore((s) => s.boards);
  const showNsfw = useSettingsStore((s) => s.showNsfw);

  const [name, setName] = useState('');
  const [pattern, setPattern] = useState('');
  const [selected, setSelected] = useState<string[]>([]);
  const [tab, setTab] = useState<'matches' | 'patterns'>('matches');
  const [alertsAllowed, setAlertsAllowed] = useState(notificationsGranted);
  const [refused, setRefused] = useState<string | null>(null);
  // The pattern guard needs the engine; once it has come, stored searches that cannot run say why.
  usePatternEngine();

  const offered = useMemo(
    () =>
      boards
        .filter((b) => showNsfw || b.ws_board === undefined || b.ws_board === null || Number(b.ws_board) === 1)
        .slice(0, OFFERED_BOARDS)
        .map((b) => b.board),
    [boards, showNsfw],
  );

  const canAdd = pattern.trim() !== '' && selected.length > 0;
  const anyEnabled = store.patterns.some((p) => p.enabled);
  const unseen = store.matches.filter((m) => !m.seen).length;
  const labels = new Map(store.patterns.map((p) => [p.id, p.name ?? p.pattern]));

  const submit = async () => {
    if (!canAdd) return;
    const trimmedName = name.trim();
    await loadPatternEngine().catch(() => {});
    // A refused pattern keeps the form as typed, with the reason below it.
    const error = actions.addPattern(pattern.trim(), selected, trimmedName === '' ? undefined : trimmedName);
    setRefused(error);
    if (error) return;
    setName('');
    setPattern('');
    setSelected([]);
  };

  const toggleBoard = (board: string) =>
    setSelected((s) =>
      s.includes(board) ? s.filter((b) => b !== board) : s.length >= MAX_PATTERN_BOARDS ? s : [...s, board],
    );

  const enableAlerts = async () => {
    if (Notification.permission === 'granted') {
      setAlertsAllowed(true);
      return;
    }
    try {
      if ((await Notification.requestPermission()) === 'granted') setAlertsAllowed(true);
    } catch {
      // Left as it was: the button stays for another try.
    }
  };

  const tabClass = (active: boolean) =>
    'flex-1 rounded-lg px-3 py-2 text-sm font-medium ' +
    (active ? 'bg-[var(--accent)] text-white' : 'bg-zinc-100 text-zinc-600 hover:bg-zinc-200 dark:bg-zinc-800 dark:text-zinc-300 dark:hover:bg-zinc-700');

  return (
    <div className="mx-auto max-w-3xl p-6">
      <header className="mb-4 flex flex-wrap items-center justify-between gap-3">
        <h1 className="text-2xl font-bold text-zinc-900 dark:text-zinc-100">Filter Watcher</h1>
        <div className="flex items-center gap-3">
          {notificationsOffered() && !alertsAllowed ? (
            <button
              type="button"
              onClick={() => void enableAlerts()}
              className="rounded-md bg-zinc-200 px-2.5 py-1 text-xs font-medium text-zinc-700 hover:bg-zinc-300 dark:bg-zinc-800 dark:text-zinc-300 dark:hover:bg-zinc-700"
            >
              Enable Alerts
            </button>
          ) : null}
          {store.lastScanAt > 0 ? (
            <span className="text-xs text-zinc-500 dark:text-zinc-400">Last scan: {formatRelativeTime(seconds(store.lastScanAt))}</span>
          ) : null}
          <button
            type="button"
            disabled={store.scanning || !anyEnabled}
            onClick={() => void actions.scanAll()}
            className="rounded-lg bg-[var(--accent)] px-3 py-1.5 text-sm font-semibold text-white shadow-sm hover:opacity-90 disabled:opacity-50"
          >
            {store.scanning ? 'Scanning...' : 'Scan Now'}
          </button>
        </div>
      </header>

      <section className="mb-4 rounded-xl border border-zinc-200 bg-white p-4 dark:border-zinc-800 dark:bg-zinc-900">
        <h2 className="mb-3 text-sm font-semibold text-zinc-800 dark:text-zinc-200">Add Saved Search</h2>
        <div className="flex gap-2">
          <input
            value={name}
            onChange={(e) => setName(e.target.value)}
            placeholder="Name (optional)"
            className="w-56 min-w-0 rounded-lg border border-zinc-300 bg-white px-3 py-1.5 text-sm dark:border-zinc-700 dark:bg-zinc-950 dark:text-zinc-100"
          />
          <input
            value={pattern}
            onChange={(e) => {
              setPattern(e.target.value);
              setRefused(null);
            }}
            onKeyDown={(e) => e.key === 'Enter' && void submit()}
            aria-invalid={refused ? true : undefined}
            placeholder="Regex pattern (e.g. react|nextjs)"
            className="min-w-0 flex-1 rounded-lg border border-zinc-300 bg-white px-3 py-1.5 font-mono text-sm dark:border-zinc-700 dark:bg-zinc-950 dark:text-zinc-100"
          />
        </div>
        {refused ? (
          <p role="alert" className="mt-1 text-xs text-red-500" data-testid="watcher-pattern-refused">
            {refused}
          </p>
        ) : null}
        <div className="mt-2 flex items-center justify-between gap-3">
          <p className="text-xs text-zinc-500 dark:text-zinc-400">Matches trigger live alerts and appear in the inbox below.</p>
          <button
            type="button"
            disabled={!canAdd}
            onClick={() => void submit()}
            className="rounded-lg bg-[var(--accent)] px-3 py-1.5 text-sm font-semibold text-white hover:opacity-90 disabled:opacity-50"
          >
            Add
          </button>
        </div>
        <p className="mt-3 text-xs font-medium text-zinc-600 dark:text-zinc-300">Boards to watch ({selected.length} selected):</p>
        <div className="mt-2 flex flex-wrap gap-1.5">
          {offered.map((board) => {
            const on = selected.includes(board);
            return (
              <button
                key={board}
                type="button"
                aria-pressed={on}
                onClick={() => toggleBoard(board)}
                className={
                  'rounded px-2 py-0.5 font-mono text-xs ' +
                  (on ? 'bg-[var(--accent)] text-white' : 'bg-zinc-100 text-zinc-600 hover:bg-zinc-200 dark:bg-zinc-800 dark:text-zinc-300 dark:hover:bg-zinc-700')
                }
              >
                /{board}/
              </button>
            );
          })}
        </div>
      </section>

      <div className="mb-3 flex gap-2" role="tablist">
        <button type="button" role="tab" aria-selected={tab === 'matches'} className={tabClass(tab === 'matches')} onClick={() => setTab('matches')}>
          Matches ({unseen} new)
        </button>
        <button type="button" role="tab" aria-selected={tab === 'patterns'} className={tabClass(tab === 'patterns')} onClick={() => setTab('patterns')}>
          Patterns ({store.patterns.length})
        </button>
      </div>

      {tab === 'matches' ? (
        <>
          {store.matches.length > 0 ? (
            <div className="mb-2 flex justify-end gap-3 text-xs">
              <button type="button" onClick={actions.markAllSeen} className="text-zinc-500 hover:text-zinc-800 dark:hover:text-zinc-200">
                Mark all read
              </button>
              <button type="button" onClick={actions.clearMatches} className="text-red-500 hover:text-red-600">
                Clear all
              </button>
            </div>
          ) : null}
          {store.matches.length === 0 ? (
            <EmptyState title="No matches yet" description="Add patterns and scan boards to find matching threads" />
          ) : (
            <ul className="flex flex-col gap-2">
              {store.matches.map((m) => (
                <WatcherMatchRow key={m.id} match={m} label={labels.get(m.patternId)} onOpen={() => actions.markMatchSeen(m.id)} />
              ))}
            </ul>
          )}
        </>
      ) : store.patterns.length === 0 ? (
        <EmptyState title="No patterns" description="Add a regex pattern above to start watching" />
      ) : (
        <ul className="flex flex-col gap-2">
          {store.patterns.map((p) => (
            <li key={p.id} data-testid="watcher-pattern" className="flex items-center gap-3 rounded-lg border border-zinc-200 bg-white p-3 dark:border-zinc-800 dark:bg-zinc-900">
              <div className="min-w-0 flex-1">
                <div className="flex min-w-0 items-center gap-2">
                  <SearchNameField name={p.name} onRename={(text) => actions.renamePattern(p.id, text)} />
                  <code className="truncate font-mono text-xs text-zinc-600 dark:text-zinc-300">/{p.pattern}/i</code>
                </div>
                <div className="mt-0.5 px-1 text-xs text-zinc-500 dark:text-zinc-400">
                  {p.boards.map((b) => `/${b}/`).join(', ')} · {countText(p.matchCount, 'match', 'matches')}
                </div>
                {patternRefusal(p.pattern, 'i') !== null ? (
                  <div role="status" className="mt-0.5 px-1 text-xs text-red-500">
                    {patternRefusal(p.pattern, 'i')} It is kept and matches nothing.
                  </div>
                ) : null}
                {store.overran.includes(p.id) ? (
                  <div role="status" className="mt-0.5 px-1 text-xs text-red-500">
                    Too slow: stopped after running over its time limit; it counts as not matching.
                  </div>
                ) : null}
              </div>
              <button
                type="button"
                onClick={() => actions.togglePattern(p.id)}
                className={
                  'shrink-0 rounded-full px-2.5 py-0.5 text-xs font-medium ' +
                  (p.enabled ? 'bg-green-500/15 text-green-600 dark:text-green-400' : 'bg-zinc-200 text-zinc-600 dark:bg-zinc-700 dark:text-zinc-300')
                }
              >
                {p.enabled ? 'Active' : 'Paused'}
              </button>
              <button
                type="button"
                title="Remove search"
                aria-label="Remove search"
                onClick={() => actions.removePattern(p.id)}
                className="shrink-0 rounded-md p-1.5 text-zinc-400 hover:bg-zinc-100 hover:text-zinc-700 dark:hover:bg-zinc-800 dark:hover:text-zinc-200"
              >
                <CrossGlyph className="h-4 w-4" />
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

