import { useEffect, useState } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useSettingsStore } from '../core/settings/settingsStore';
import { chosenDownloadsFolder, defaultDownloadsFolder } from '../data/downloads/downloadPaths';
import { downloadCounts, downloadPercent, formatDownloadBytes, progressBar, rowActions } from './downloadRows';
import { errorText, useDownloadsStore, type DownloadItem } from '../data/downloads/downloadsStore';
import { chooseDownloadsFolder, openPath, revealPath } from '../data/downloads/nativeDownloads';

const ignore = () => undefined;

const buttonClass =
  'rounded-lg border border-zinc-200 px-2.5 py-1 text-xs font-medium text-zinc-700 hover:bg-zinc-100 disabled:cursor-default disabled:opacity-50 disabled:hover:bg-transparent dark:border-zinc-700 dark:text-zinc-200 dark:hover:bg-zinc-800';

export function FolderNameField({ label, value, onChange }: { label: string; value: string; onChange: (text: string) => void }) {
  return (
    <label className="flex min-w-0 flex-1 flex-col gap-1 text-xs font-medium text-zinc-600 dark:text-zinc-300">
      {label}
      <input
        type="text"
        value={value}
        placeholder="Folder name"
        onChange={(e) => onChange(e.target.value)}
        className="rounded-lg border border-zinc-200 bg-white px-2.5 py-1.5 text-sm text-zinc-800 outline-none focus:border-[var(--accent)] dark:border-zinc-700 dark:bg-zinc-900 dark:text-zinc-100"
      />
    </label>
  );
}

function FolderRules() {
  const s = useSettingsStore(
    useShallow((state) => ({
      directory: state.downloadsDirectory,
      sortByType: state.downloadsSortByType,
      images: state.downloadsImagesFolder,
      videos: state.downloadsVideosFolder,
      other: state.downloadsOtherFolder,
      setDirectory: state.setDownloadsDirectory,
      setSortByType: state.setDownloadsSortByType,
      setImages: state.setDownloadsImagesFolder,
      setVideos: state.setDownloadsVideosFolder,
      setOther: state.setDownloadsOtherFolder,
    })),
  );
  const choose = async () => {
    const chosen = await chooseDownloadsFolder().catch(() => null);
    if (chosen) s.setDirectory(chosen);
  };
  // A blank folder (an import can store one) counts as unset.
  const chosen = chosenDownloadsFolder(s.directory);
  const reveal = async () => {
    const folder = chosen ?? (await defaultDownloadsFolder());
    if (folder) await revealPath(folder).catch(ignore);
  };
  return (
    <section
      aria-label="Auto-Folder Rules"
      className="mt-5 rounded-2xl border border-zinc-200 bg-white/80 p-4 dark:border-zinc-800 dark:bg-zinc-900/70"
    >
      <h2 className="text-sm font-semibold text-zinc-800 dark:text-zinc-100">Auto-Folder Rules</h2>
      <div className="mt-3 flex flex-wrap items-center gap-3">
        <div className="min-w-0 flex-1">
          <div className="text-sm font-medium text-zinc-700 dark:text-zinc-200">Download Folder</div>
          <div className="truncate font-mono text-xs text-zinc-500 dark:text-zinc-400" title={chosen ?? undefined}>
            {chosen ?? '(Default: Downloads/Driftwell)'}
          </div>
        </div>
        <div className="flex shrink-0 gap-2">
          <button type="button" className={buttonClass} onClick={() => void choose()}>
            Choose…
          </button>
          <button type="button" className={buttonClass} title="Reset to Downloads/Driftwell" onClick={() => s.setDirectory(null)}>
            Use Default
          </button>
          <button type="button" className={buttonClass} title="Reveal download folder" onClick={() => void reveal()}>
            Reveal
          </button>
        </div>
      </div>
      <div className="mt-4 flex items-center gap-3 border-t border-zinc-200 pt-3 dark:border-zinc-800">
        <div className="min-w-0 flex-1">
          <div className="text-sm font-medium text-zinc-700 dark:text-zinc-200">Sort Into Type Folders</div>
          <div className="text-xs text-zinc-500 dark:text-zinc-400">Images, videos, and everything else get their own folders.</div>
        </div>
        <label className="flex shrink-0 items-center gap-2 text-sm text-zinc-700 dark:text-zinc-200">
          <input
            type="checkbox"
            checked={s.sortByType !== false}
            onChange={(e) => s.setSortByType(e.target.checked)}
            className="h-4 w-4 accent-[var(--accent)]"
          />
          Enabled
        </label>
      </div>
      {s.sortByType !== false ? (
        <div className="mt-3 flex flex-col gap-3 min-[640px]:flex-row">
          <FolderNameField label="Images Folder" value={s.images ?? ''} onChange={s.setImages} />
          <FolderNameField label="Videos Folder" value={s.videos ?? ''} onChange={s.setVideos} />
          <FolderNameField label="Other Folder" value={s.other ?? ''} onChange={s.setOther} />
        </div>
      ) : null}
    </section>
  );
}

const barColour = { failed: 'bg-red-500', completed: 'bg-emerald-500', accent: 'bg-[var(--accent)]' } as const;

function DownloadRow({ item, onCancelFailed }: { item: DownloadItem; onCancelFailed: (item: DownloadItem, message: string) => void }) {
  const cancel = useDownloadsStore((s) => s.cancel);
  const retry = useDownloadsStore((s) => s.retry);
  const remove = useDownloadsStore((s) => s.remove);
  const can = rowActions(item.status);
  const percent = downloadPercent(item);
  const bar = progressBar(item);
  const hasTotal = item.totalBytes !== undefined && item.totalBytes !== 0;
  return (
    <li
      className="rounded-2xl border border-zinc-200 bg-white/80 p-3 dark:border-zinc-800 dark:bg-zinc-900/70"
      data-download-id={item.id}
      data-status={item.status}
    >
      <div className="flex items-start gap-3">
        <div className="min-w-0 flex-1">
          <div className="truncate text-sm font-semibold text-zinc-800 dark:text-zinc-100" title={item.filename}>
            {item.filename}
          </div>
          <div className="mt-0.5 text-xs text-zinc-500 dark:text-zinc-400">
            <span className="font-mono">{item.status.toUpperCase()}</span>
            {' · '}
            <span className="font-mono">
              {formatDownloadBytes(item.downloadedBytes)}
              {hasTotal ? ` / ${formatDownloadBytes(item.totalBytes!)}` : ''}
            </span>
            {item.error ? (
              <>
                {' · '}
                <span className="break-words text-red-500">{item.error}</span>
              </>
            ) : null}
          </div>
        </div>
        <div className="flex shrink-0 flex-wrap justify-end gap-1.5">
          <button type="button" className={buttonClass} disabled={!can.reveal} onClick={() => void revealPath(item.destPath).catch(ignore)}>
            Reveal
          </button>
          <button type="button" className={buttonClass} disabled={!can.open} onClick={() => void openPath(item.destPath).catch(ignore)}>
            Open
          </button>
          <button type="button" className={buttonClass} disabled={!can.retry} onClick={() => void retry(item.id)}>
            Retry
          </button>
          <button
            type="button"
            className={buttonClass}
            disabled={!can.cancel}
            onClick={() => void cancel(item.id).catch((cause) => onCancelFailed(item, errorText(cause)))}
          >
            Cancel
          </button>
          <button
            type="button"
            className={`${buttonClass} text-red-600 dark:text-red-400`}
            onClick={() => remove(item.id)}
          >
            Remove
          </button>
        </div>
      </div>
      <div className="mt-2 h-2 overflow-hidden rounded-full bg-zinc-200 dark:bg-zinc-800" title={percent !== undefined ? `${percent}%` : undefined}>
        <div
          role="progressbar"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={percent}
          className={`h-full rounded-full ${barColour[bar.tone]}`}
          style={{ width: bar.width, transition: 'width 120ms linear' }}
        />
      </div>
      {percent !== undefined ? <div className="mt-1 text-[11px] text-zinc-500 dark:text-zinc-400">{percent}%</div> : null}
    </li>
  );
}

interface CancelNotice {
  id: string;
  text: string;
}

export function DownloadsView() {
  const items = useDownloadsStore((s) => s.items);
  const clearCompleted = useDownloadsStore((s) => s.clearCompleted);
  const counts = downloadCounts(items);
  const [notice, setNotice] = useState<CancelNotice | null>(null);

  // A refused cancel is shown until its item leaves "downloading" (its final
  // event settles it) or the notice times out.
  const noticeItem = notice ? items.find((i) => i.id === notice.id) : undefined;
  const noticeStands = notice !== null && noticeItem?.status === 'downloading';
  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNotice(null), 6000);
    return () => clearTimeout(timer);
  }, [notice]);

  return (
    <div className="mx-auto w-full max-w-[48rem] p-6">
      <header className="flex items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-bold text-zinc-900 dark:text-zinc-50">Downloads</h1>
          <p className="mt-0.5 text-xs text-zinc-500 dark:text-zinc-400">
            {counts.active} active · {counts.queued} queued · {counts.failed} failed
          </p>
        </div>
        <button
          type="button"
          className={buttonClass}
          title="Remove completed downloads from this list"
          disabled={!items.some((i) => i.status === 'completed')}
          onClick={clearCompleted}
        >
          Clear Completed
        </button>
      </header>
      <FolderRules />
      {noticeStands ? (
        <p role="alert" className="mt-4 rounded-xl border border-red-500/30 bg-red-500/10 px-3 py-2 text-sm text-red-600 dark:text-red-400">
          {notice.text}
        </p>
      ) : null}
      {items.length === 0 ? (
        <div className="mt-5 rounded-2xl border border-dashed border-zinc-300 p-8 text-center text-sm text-zinc-500 dark:border-zinc-700 dark:text-zinc-400">
          No downloads yet. To save a file, open it in the media viewer and press Download, right-click a post that has a file
          and choose "Download Media", or right-click a catalog card and choose "Download OP Media".
        </div>
      ) : (
        <ul className="mt-5 flex flex-col gap-3" aria-label="Download list">
          {items.map((item) => (
            <DownloadRow
              key={item.id}
              item={item}
              onCancelFailed={(it, message) => setNotice({ id: it.id, text: `Could not cancel “${it.filename}”: ${message}` })}
            />
          ))}
        </ul>
      )}
    </div>
  );
}
