import './index.css';
import './boot/persistedStores';
import { createRoot } from 'react-dom/client';
import { installChunkRecovery } from './boot/chunkRecovery';
import { applyPreviewQuery } from './boot/previewQuery';
import { PageRoot } from './PageRoot';

applyPreviewQuery();
installChunkRecovery();
createRoot(document.getElementById('root')!).render(<PageRoot />);
