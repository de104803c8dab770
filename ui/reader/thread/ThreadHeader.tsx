// The thread header over the list: where the thread belongs, its title and
// size, the lifetime badge, the thread's actions and view switches, the
// post-number box, the search with its quick filters, and the bump-limit bar.
// It hides while the reader scrolls down and comes back on scrolling up.
import { useEffect, useLayoutEffect, useRef, type ReactNode, type RefObject } from 'react';
import { Link, useNavigate } from 'react-router';
import { useThreadStore, decodeEntities } from '../../data/thread';
import { useWatchlistStore, useArchiveStore } from '../../data/library';
import { downloadTextFile, exportThreadMarkdown } from '../../data/backup/backup';
import { SearchInput } from '../../core/controls/SearchInput';
import { showToast } from '../../core/toastStore';
import { SelectMenu } from '../../core/controls/SelectMenu';
import { ShimmerBlock } from '../../core/controls/ShimmerBlock';
import { useBoxSmallerThan } from '../../core/hooks/useBoxSmallerThan';
import { useScrollerHeader } from '../../core/hooks/useScrollerHeader';
import { boardPath } from '../../core/routes/paths';
import type { ThreadViewMode } from '../../core/settings/normalizers';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { HeaderIcon } from './headerIcons';
import { TONES, lifetimeToneName, tone } from '../../core/theme/textTones';
import { bumpLimitPercent, lifetimeEstimate, readPostNumber } from './headerModel';
import type { ScrollToPost } from './useThreadNavigation';
import { QUICK_FILTERS, type QuickFilter, type QuickFilterCounts, type ShownCounts } from './postList';
import { isDying } from './threadModel';
import { eventTargetsThread, type ThreadPage } from './useThreadPage';
import { countText } from '../../core/countText';

const AUTO_HIDE = {
  hideAfterDownPx: 128,
  showAfterUpPx: 72,
  minScrollTopToHide: 160,
  forceShowTopPx: 36,
  toggleCooldownMs: 340,
  scrollDeltaEpsilon: 1.2,
  ignoreLargeDeltaPx: 220,
};

const VIEW_MODES: readonly { value: ThreadViewMode; label: string }[] = [
  { value: 'normal', label: 'Posts' },
  { value: 'gallery', label: 'Gallery' },
  { value: 'compact', label: 'Compact' },
];

// Below this width of the header the view modes and the quick filters fold
// into menus, the title shares its line with the board link, and the key hint
// gives way, so that the panel leaves the list most of a narrow pane.
const FOLD_BELOW_REM = 26;

const GALLERY_OFF_TITLE = 'Disabled in text-only mode';

const pill = (on: boolean) =>
  `rounded-full px-2.5 py-0.5 text-xs ${on ? tone('onAccent') : `${tone('quickFilterOff')} hover:bg-zinc-300 dark:hover:bg-zinc-700`}`;

const iconButton = (tinted: boolean) =>
  `flex h-7 items-center gap-1 rounded-md px-1.5 text-xs hover:bg-zinc-200 dark:hover:bg-zinc-800 ${tinted ? TONES.accent.text : TONES.control.text}`;

/** An icon button of the header: its tooltip is also its name; tinted while its mode is on. */
function HeaderButton({ label, tinted = false, pressed, expanded, onClick, children }: { label: string; tinted?: boolean; pressed?: boolean; expanded?: boolean; onClick(): void; children: ReactNode }) {
  return (
    <button type="button" className={iconButton(tinted)} title={label} aria-label={label} aria-pressed={pressed} aria-expanded={expanded} onClick={onClick}>
      {children}
    </button>
  );
}

/** The search field: the one part of the page that a keystroke re-renders. */
function ThreadSearchField({ inputRef }: { inputRef: RefObject<HTMLInputElement | null> }) {
  const searchText = useThreadStore((s) => s.searchText);
  const setSearchText = useThreadStore((s) => s.setSearchText);
  return <SearchInput value={searchText} onChange={setSearchText} placeholder="Search in thread..." inputRef={inputRef} />;
}

export interface ThreadHeaderProps {
  page: ThreadPage;
  counts: QuickFilterCounts;
  /** The thread as shown: the hidden, blocked and filtered-out posts are not counted. */
  shown: ShownCounts;
  collapsedCount: number;
  scroller: HTMLElement | null;
  onHeight(height: number): void;
  scrollToPost: ScrollToPost;
}

export function ThreadHeader({ page, counts, shown, collapsedCount, scroller, onHeight, scrollToPost }: ThreadHeaderProps) {
  const { boardId, threadNo, thread, bumpLimit } = page;
  const { posts } = thread;
  const navigate = useNavigate();
  const showLifetime = useSettingsStore((s) => s.showThreadLifetime);
  const autoSave = useSettingsStore((s) => s.autoSaveDyingThreads);
  const threadKey = `${boardId}/${threadNo}`;
  // Only a snapshot the store really holds is announced, not one the ratio merely calls for.
  const snapshotHeld = useArchiveStore((s) => s.snapshots.some((a) => a.id === threadKey));
  const searchRef = useRef<HTMLInputElement>(null);
  const { headerRef, headerHeight, headerVisible } = useScrollerHeader(scroller, page.loadSeq, AUTO_HIDE);
  const [firstRowRef, narrow] = useBoxSmallerThan('width', FOLD_BELOW_REM);

  useEffect(() => {
    const onSearch = (e: Event) => {
      if (eventTargetsThread(e)) searchRef.current?.focus();
    };
    window.addEventListener('driftwell:search', onSearch);
    return () => window.removeEventListener('driftwell:search', onSearch);
  }, []);

  useLayoutEffect(() => onHeight(headerHeight), [headerHeight, onHeight]);

  const estimate = lifetimeEstimate(posts.length, bumpLimit, showLifetime);
  const pct = bumpLimitPercent(posts.length, bumpLimit);
  const op = posts[0];
  const subject = op && typeof op.sub === 'string' ? decodeEntities(op.sub) : '';
  const highlighted = page.highlightedId;

  const collapseLabel = collapsedCount > 0 ? `Collapse (${collapsedCount})` : 'Collapse';

  const jumpFromBox = () => {
    const no = readPostNumber(page.numberBoxText);
    if (no === null || !page.postIndex.has(no)) return;
    scrollToPost(no, 'center');
    page.closeNumberBox();
  };

  const toggleWatch = () => {
    if (!page.routeOk) return;
    const store = useWatchlistStore.getState();
    if (page.watched) store.removeThread(threadKey);
    else store.addThread(boardId, threadNo!, posts);
  };

  const exportMarkdown = () => {
    if (!boardId || threadNo === null) return;
    downloadTextFile(exportThreadMarkdown(posts, boardId, threadNo), `${boardId}-${threadNo}.md`, 'text/markdown');
  };

  // A snapshot by hand: the thread as loaded now replaces any snapshot of it.
  const saveSnapshot = () => {
    if (!boardId || threadNo === null || posts.length === 0) return;
    useArchiveStore.getState().saveSnapshot({ boardId, threadNo, posts, bumpLimit });
    showToast('Snapshot saved to Archives', { label: 'Open', run: () => void navigate('/archives') });
  };

  return (
    <div
      ref={headerRef}
      data-testid="thread-header"
      data-visible={headerVisible}
      className="absolute inset-x-0 top-0 z-20 flex flex-col gap-2 border-b border-zinc-200 bg-white px-4 pt-2 pb-2 transition-[transform,opacity] duration-200 ease-out dark:border-zinc-800 dark:bg-zinc-950"
      style={headerVisible ? undefined : { transform: 'translateY(-108%)', opacity: 0.95 }}
    >
      <div ref={firstRowRef} className="flex flex-wrap items-center gap-x-2 gap-y-1">
        <Link to={boardPath(boardId)} className={`flex items-center text-sm font-semibold ${TONES.accent.text}`}>
          <HeaderIcon name="chevronLeft" />/{boardId}/
        </Link>
        <h1 className={`min-w-0 truncate text-sm font-semibold ${narrow ? 'min-w-[6rem] flex-1 basis-0' : 'max-w-full'}`} data-testid="thread-title">
          {thread.isLoading && posts.length === 0 ? (
            <ShimmerBlock className="rounded" style={{ width: 176, height: 16 }} />
          ) : (
            subject || `Thread No.${threadNo ?? ''}`
          )}
        </h1>
        <span className={`text-xs ${TONES.muted.text}`}>
          {countText(shown.posts, 'post')} · {countText(shown.files, 'file')}{shown.removed > 0 ? ` · ${shown.removed} hidden` : ''}
        </span>
        {estimate ? (
          <span
            className={`rounded px-1.5 py-0.5 text-[11px] font-semibold ${TONES[lifetimeToneName(estimate.label)].text}`}
            style={{ backgroundColor: `${estimate.color}20` }}
            title={`${pct}% to bump limit (${bumpLimit}) — est. ${estimate.time} remaining`}
            data-testid="lifetime-badge"
          >
            {estimate.label} {estimate.time}
          </span>
        ) : null}
        {autoSave && snapshotHeld && isDying(posts.length, bumpLimit) ? (
          <button
            type="button"
            className={`rounded px-1.5 py-0.5 text-[11px] font-semibold ${tone('savedBadge')} hover:bg-emerald-600/25`}
            title="Open local archive snapshots"
            onClick={() => void navigate('/archives')}
          >
            Saved to Archives
          </button>
        ) : null}
        {highlighted !== null ? (
          <button
            type="button"
            className={`flex items-center gap-1 rounded-full px-2 py-0.5 font-mono text-[11px] ${tone('onAccent')}`}
            title="Click to clear highlight"
            data-testid="highlighted-id-chip"
            onClick={() => page.setHighlightedId(null)}
          >
            ID:{highlighted} · {countText(shown.perPosterId.get(highlighted) ?? 0, 'post')}
            <HeaderIcon name="cross" className="h-3 w-3" />
          </button>
        ) : null}
        <div className="ml-auto flex flex-wrap items-center gap-0.5">
          <HeaderButton label={page.watched ? 'Stop watching' : 'Watch thread'} tinted={page.watched} pressed={page.watched} onClick={toggleWatch}>
            <HeaderIcon name="bell" filled={page.watched} />
          </HeaderButton>
          <HeaderButton label="Refresh" onClick={page.refreshNow}>
            <HeaderIcon name="refresh" />
          </HeaderButton>
          <HeaderButton label="Go to post" tinted={page.numberBoxOpen} expanded={page.numberBoxOpen} onClick={() => page.setNumberBoxOpen(!page.numberBoxOpen)}>
            <HeaderIcon name="postNumber" />
          </HeaderButton>
          {page.marker !== null ? (
            <HeaderButton label={page.hideRead ? 'Show all posts' : 'Hide read posts'} tinted={page.hideRead} pressed={page.hideRead} onClick={() => page.setHideRead(!page.hideRead)}>
              <HeaderIcon name="eyeOff" />
            </HeaderButton>
          ) : null}
          <HeaderButton label={page.reversed ? 'Newest first (flipped)' : 'Oldest first'} tinted={page.reversed} pressed={page.reversed} onClick={() => page.setReversed(!page.reversed)}>
            <HeaderIcon name="order" />
          </HeaderButton>
          {/* In a narrow header the word gives way and the icon stays, still named by it. */}
          <button
            type="button"
            className={iconButton(page.autoCollapse)}
            title="Auto-collapse low-signal replies"
            aria-label={collapseLabel}
            aria-pressed={page.autoCollapse}
            onClick={() => page.setAutoCollapse(!page.autoCollapse)}
          >
            <HeaderIcon name="collapse" />
            {narrow ? null : collapseLabel}
          </button>
          {highlighted !== null ? (
            <HeaderButton label="View poster timeline" onClick={() => page.setTimelinePoster(highlighted)}>
              <HeaderIcon name="person" />
            </HeaderButton>
          ) : null}
          <HeaderButton label="Export thread as Markdown" onClick={exportMarkdown}>
            <HeaderIcon name="markdown" className="h-4 w-5" />
          </HeaderButton>
          <HeaderButton label="Save snapshot" onClick={saveSnapshot}>
            <HeaderIcon name="archive" />
          </HeaderButton>
          {narrow ? (
            <SelectMenu
              ariaLabel="View mode"
              menuAlign="end"
              className="ml-1"
              size="small"
              value={page.viewMode}
              options={VIEW_MODES.map((m) => {
                const off = m.value === 'gallery' && page.textOnlyMode;
                return { value: m.value, label: m.label, disabled: off, title: off ? GALLERY_OFF_TITLE : undefined };
              })}
              onChange={(value) => page.setViewMode(value as ThreadViewMode)}
            />
          ) : (
            <div className="ml-1 flex overflow-hidden rounded-md border border-zinc-300 dark:border-zinc-700" role="group" aria-label="View mode">
              {VIEW_MODES.map((m) => {
                const off = m.value === 'gallery' && page.textOnlyMode;
                const on = page.viewMode === m.value;
                return (
                  <button
                    key={m.value}
                    type="button"
                    className={`px-2 py-0.5 text-xs ${on ? tone('onAccent') : `${TONES.control.text} hover:bg-zinc-100 dark:hover:bg-zinc-800`} ${off ? 'cursor-not-allowed opacity-40' : ''}`}
                    aria-pressed={on}
                    aria-disabled={off || undefined}
                    title={off ? GALLERY_OFF_TITLE : undefined}
                    onClick={() => {
                      if (!off) page.setViewMode(m.value);
                    }}
                  >
                    {m.label}
                  </button>
                );
              })}
            </div>
          )}
        </div>
      </div>
      {page.numberBoxOpen ? (
        <div className="flex items-center gap-2">
          <input
            type="text"
            autoFocus
            value={page.numberBoxText}
            placeholder="Post number..."
            inputMode="numeric"
            className="w-48 rounded-md bg-zinc-100 px-3 py-1 text-sm outline-none focus:ring-1 focus:ring-[var(--accent)] dark:bg-zinc-900"
            onChange={(e) => page.setNumberBoxText(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') jumpFromBox();
              else if (e.key === 'Escape') {
                e.preventDefault();
                e.stopPropagation();
                page.closeNumberBox();
              }
            }}
          />
          <button type="button" className={`rounded-md px-3 py-1 text-sm ${tone('onAccent')}`} onClick={jumpFromBox}>
            Go
          </button>
        </div>
      ) : null}
      <ThreadSearchField inputRef={searchRef} />
      {narrow ? null : <p className={`text-[11px] ${TONES.muted.text}`}>Reader keys: J/K next-prev, U unread, [ quoted post, ] first reply</p>}
      <div className="flex flex-wrap gap-1" data-testid="quick-filters">
        {narrow ? (
          <SelectMenu
            ariaLabel="Quick filter"
            size="small"
            value={page.quickFilter}
            options={QUICK_FILTERS.map((f) => ({ value: f.value, label: `${f.label} ${counts[f.value]}`, title: f.tooltip }))}
            onChange={(value) => page.setQuickFilter(value as QuickFilter)}
          />
        ) : (
          QUICK_FILTERS.map((f) => (
            <button key={f.value} type="button" title={f.tooltip} className={pill(page.quickFilter === f.value)} aria-pressed={page.quickFilter === f.value} onClick={() => page.setQuickFilter(f.value)}>
              {f.label} {counts[f.value]}
            </button>
          ))
        )}
      </div>
      {estimate ? (
        <div className="h-1 w-full overflow-hidden rounded-full bg-zinc-200 dark:bg-zinc-800" title={`${pct}% to bump limit (${posts.length}/${bumpLimit})`} data-testid="bump-bar">
          <div className="h-full transition-[width] duration-500" style={{ width: `${pct}%`, backgroundColor: estimate.color }} />
        </div>
      ) : null}
    </div>
  );
}
