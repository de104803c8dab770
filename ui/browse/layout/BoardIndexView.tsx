import { useState } from 'react';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { CatalogView } from '../catalog/CatalogView';
import { CatalogScrollContext } from './scrollPane';

/** The board route's index: in the tri-pane layout the catalog pane beside it is all there is; else the catalog in its own pane. */
export function BoardIndexView() {
  const triPane = useSettingsStore((s) => s.useTriPaneLayout);
  const [pane, setPane] = useState<HTMLElement | null>(null);
  if (triPane) return null;
  return (
    <div ref={setPane} data-testid="catalog-pane" className="pane-scrollbar h-full overflow-y-auto">
      <CatalogScrollContext.Provider value={pane}>
        <CatalogView />
      </CatalogScrollContext.Provider>
    </div>
  );
}
